#pragma once

#include "engine/async/SharedFuture.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>

#include <memory>
#include <optional>
#include <utility>

namespace kestrovin {

// Loads in flight by key: callers of one key share one load until it has ended. The key
// is forgotten as the load ends, before anyone awaiting it resumes, so a caller that
// comes after the end starts a fresh load: a failure reaches every caller that shared
// the load and is never handed out again. Key needs qHash (an int app id, a QString).
template<typename Key, typename T>
class SharedLoads {
public:
    // The load in flight for the key, else a new one from `start()` (called only then,
    // and answering a QCoro::Task<T>).
    template<typename Start>
    QFuture<T> load(const Key& key, Start start)
    {
        if (const auto pending = find(key))
            return *pending;
        const quint64 id = ++m_lastId;
        QFuture<T> future = shareTask(forgetWhenDone(start(), m_entries, key, id));
        // A load that ended before its first pause has already run its forgetting step.
        if (!future.isFinished())
            m_entries->insert(key, Entry{id, future});
        return future;
    }

    // The load in flight for the key, if any.
    std::optional<QFuture<T>> find(const Key& key) const
    {
        const auto found = m_entries->constFind(key);
        if (found == m_entries->cend())
            return std::nullopt;
        return found->future;
    }

    bool contains(const Key& key) const { return m_entries->contains(key); }
    qsizetype size() const { return m_entries->size(); }

private:
    struct Entry {
        quint64 id = 0;
        QFuture<T> future;
    };
    using Entries = QHash<Key, Entry>;

    // Only a weak hold on the table: a load may outlive its owner.
    static QCoro::Task<T> forgetWhenDone(QCoro::Task<T> task, std::weak_ptr<Entries> entries, Key key, quint64 id)
    {
        struct Forget {
            std::weak_ptr<Entries> entries;
            Key key;
            quint64 id;
            ~Forget()
            {
                const auto alive = entries.lock();
                if (alive && alive->value(key).id == id)
                    alive->remove(key);
            }
        } forget{std::move(entries), std::move(key), id};
        co_return co_await std::move(task);
    }

    std::shared_ptr<Entries> m_entries = std::make_shared<Entries>();
    quint64 m_lastId = 0;
};

} // namespace kestrovin
