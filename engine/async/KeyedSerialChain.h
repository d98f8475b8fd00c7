#pragma once

#include "engine/async/SharedFuture.h"

#include <map>
#include <memory>
#include <type_traits>

namespace kestrovin {

// Runs jobs of one key strictly one after the other, in the order they were queued;
// jobs of different keys run independently. A job starts when the previous job of
// its key has ended, however that ended; its own result or failure goes to its own
// caller only. A key has an entry only while one of its jobs is queued or running.
// Key needs operator< (an int app id, a QString).
template<typename Key>
class KeyedSerialChain {
public:
    // `job` is called when its turn comes and answers a QCoro::Task. The returned
    // future carries that task's result; it may be ignored (the job runs anyway).
    template<typename Job>
    auto run(Key key, Job job) -> QFuture<typename std::invoke_result_t<Job&>::value_type>
    {
        using T = typename std::invoke_result_t<Job&>::value_type;
        Entry& entry = (*m_entries)[key];
        QFuture<void> previous = entry.pending > 0 ? entry.tail : readyFuture();
        auto turnEnded = std::make_shared<QPromise<void>>();
        turnEnded->start();
        entry.tail = turnEnded->future();
        ++entry.pending;
        return shareTask<T>(takeTurn<T>(std::move(previous), std::move(job), m_entries, std::move(key), std::move(turnEnded)));
    }

    // Whether a job of this key is queued or running.
    bool isBusy(const Key& key) const { return m_entries->count(key) > 0; }
    int busyKeyCount() const { return static_cast<int>(m_entries->size()); }

private:
    struct Entry {
        QFuture<void> tail; // ends when the last queued job of the key has ended
        int pending = 0;
    };
    using Entries = std::map<Key, Entry>;

    template<typename T, typename Job>
    static QCoro::Task<T> takeTurn(QFuture<void> previous, Job job, std::shared_ptr<Entries> entries, Key key,
                                   std::shared_ptr<QPromise<void>> turnEnded)
    {
        co_await awaitSettled(previous);
        // Ends the turn however the job ends, so the next job of the key can start.
        struct EndOfTurn {
            std::shared_ptr<Entries>& entries;
            Key& key;
            std::shared_ptr<QPromise<void>>& turnEnded;
            ~EndOfTurn()
            {
                turnEnded->finish();
                const auto it = entries->find(key);
                if (it != entries->end() && --it->second.pending == 0)
                    entries->erase(it);
            }
        } endOfTurn{entries, key, turnEnded};
        if constexpr (std::is_void_v<T>)
            co_await job();
        else
            co_return co_await job();
    }

    std::shared_ptr<Entries> m_entries = std::make_shared<Entries>();
};

} // namespace kestrovin
