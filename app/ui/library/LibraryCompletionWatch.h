#pragma once

#include "app/core/model/OwnedGame.h"
#include "engine/state/Subscription.h"

#include <QList>

#include <functional>
#include <unordered_map>

namespace kestrovin {

class Container;

// Whether each searched game is complete, for the library filter: one listener on the
// cached progress of every game it is told to watch, kept from one keystroke to the
// next. A new set opens listeners only for the games that came into it and closes
// those of the games that left, so a keystroke costs a look-up per game, not a
// subscription. When a watched game's completion changes it calls `onChanged`.
class LibraryCompletionWatch {
public:
    LibraryCompletionWatch(Container& container, std::function<void()> onChanged);
    ~LibraryCompletionWatch();
    LibraryCompletionWatch(const LibraryCompletionWatch&) = delete;
    LibraryCompletionWatch& operator=(const LibraryCompletionWatch&) = delete;

    // Watches exactly these games; none for an empty list.
    void watchOnly(const QList<OwnedGame>& games);
    // The completion of a watched game; false for any other.
    bool isComplete(int appId) const;
    std::size_t watchedCount() const { return m_entries.size(); }

private:
    struct Entry {
        Subscription subscription;
        bool complete = false;
        quint64 pass = 0;
    };

    Container* m_container;
    std::function<void()> m_onChanged;
    std::unordered_map<int, Entry> m_entries;
    quint64 m_pass = 0;
};

} // namespace kestrovin
