/*
 * Turns fetched player-stat entries into achievement records for a snapshot merge, and gathers
 * their API names into a set. Each is one pass over the list, in its order.
 */
#include "app/sync/backfill/PlayerStatsRecords.h"

namespace kestrovin {

QList<Achievement> achievementsFromPlayerStats(const QList<PlayerAchievement>& stats)
{
    QList<Achievement> achievements;
    achievements.reserve(stats.size());
    for (const PlayerAchievement& entry : stats) {
        Achievement achievement;
        achievement.apiName = entry.apiName;
        achievement.displayName = entry.apiName;
        achievement.unlocked = entry.achieved;
        achievement.unlockTime = entry.unlockTime;
        achievements.append(achievement);
    }
    return achievements;
}

QSet<QString> apiNamesOf(const QList<PlayerAchievement>& stats)
{
    QSet<QString> names;
    for (const PlayerAchievement& entry : stats)
        names.insert(entry.apiName);
    return names;
}

} // namespace kestrovin
