#include "app/sync/follow/UnlockToastQueue.h"

#include "app/steam/local/RunningGameHolders.h"
#include "app/sync/loader/GameDataHolders.h"

namespace kestrovin {

const NotifierProvider<UnlockToastQueue> unlockToastQueueProvider;

QList<AchievementRow> UnlockToastQueue::build(Ref ref)
{
    const std::optional<int> running = runningAppIdOf(ref.watch(runningAppIdProvider));
    if (running) {
        const int appId = *running;
        ref.listen(
            gameAchievementsProvider(appId),
            [this, appId](const AsyncValue<GameAchievementsView>& view) { collectNewUnlocks(appId, view); },
            true);
    }
    return {};
}

void UnlockToastQueue::collectNewUnlocks(int appId, const AsyncValue<GameAchievementsView>& view)
{
    // A view still loading repeats the last one; a failed load leaves the last good
    // set in place for the next comparison.
    const GameAchievementsView* shown = view.settledValue();
    if (!shown)
        return;
    QSet<QString> now;
    for (const AchievementRow& row : shown->rows) {
        if (row.unlocked)
            now.insert(row.apiName);
    }
    const auto before = m_seenUnlocked.constFind(appId);
    if (before == m_seenUnlocked.constEnd()) {
        // The first view of a game only records what was unlocked already.
        m_seenUnlocked.insert(appId, now);
        return;
    }
    // Kept as a union: a later view that lacks an unlock (a source with less data)
    // must not make that unlock look new again afterwards.
    const QSet<QString> seen = *before;
    m_seenUnlocked[appId].unite(now);

    QList<AchievementRow> queue = state();
    const qsizetype waiting = queue.size();
    for (const AchievementRow& row : shown->rows) {
        if (row.unlocked && !seen.contains(row.apiName))
            queue.append(row);
    }
    if (queue.size() != waiting)
        setState(std::move(queue));
}

void UnlockToastQueue::dequeueUnlockToast(const QString& apiName)
{
    QList<AchievementRow> queue = state();
    const auto shown = std::find_if(queue.begin(), queue.end(), [&](const AchievementRow& row) { return row.apiName == apiName; });
    if (shown == queue.end())
        return;
    queue.erase(shown);
    setState(std::move(queue));
}

} // namespace kestrovin
