/*
 * Tracks whether each game in a changing set is complete by listening to its cached progress
 * holder, and calls onChanged only when some game's completeness flips. watchOnly stamps the
 * listed games with a new pass number, subscribes only to games new to the map, and drops entries
 * of older passes, closing their subscriptions.
 */
#include "app/ui/library/LibraryCompletionWatch.h"

#include "app/sync/progress/ProgressHolders.h"
#include "app/ui/library/LibrarySearch.h"
#include "engine/state/Container.h"

namespace kestrovin {

LibraryCompletionWatch::LibraryCompletionWatch(Container& container, std::function<void()> onChanged)
    : m_container(&container)
    , m_onChanged(std::move(onChanged))
{
}

LibraryCompletionWatch::~LibraryCompletionWatch()
{
    // Closing every subscription stops listeners from calling into the destroyed watch.
    for (auto& [appId, entry] : m_entries)
        entry.subscription.close();
}

void LibraryCompletionWatch::watchOnly(const QList<OwnedGame>& games)
{
    const quint64 pass = ++m_pass;
    if (!games.isEmpty())
        m_entries.reserve(games.size());
    for (const OwnedGame& game : games) {
        const int appId = game.appid;
        // A game already watched keeps its subscription and stored state; only its pass is
        // renewed.
        auto [it, added] = m_entries.try_emplace(appId);
        it->second.pass = pass;
        if (!added)
            continue;
        const auto holder = cachedProgressProvider(appId);
        it->second.complete = isGameComplete(m_container->read(holder));
        // The listener looks its entry up again because the entry may have been erased since it
        // subscribed.
        it->second.subscription = m_container->listen(holder, [this, appId](const AsyncValue<std::optional<GameProgress>>& value) {
            const auto found = m_entries.find(appId);
            if (found == m_entries.end())
                return;
            const bool complete = isGameComplete(value);
            if (complete == found->second.complete)
                return;
            found->second.complete = complete;
            m_onChanged();
        });
    }
    // With distinct app ids, equal sizes mean every entry was stamped this pass, so the sweep is
    // skipped.
    if (m_entries.size() == std::size_t(games.size()))
        return;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.pass != pass) {
            it->second.subscription.close();
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

bool LibraryCompletionWatch::isComplete(int appId) const
{
    const auto it = m_entries.find(appId);
    // An app id that is not watched counts as not complete.
    return it != m_entries.end() && it->second.complete;
}

} // namespace kestrovin
