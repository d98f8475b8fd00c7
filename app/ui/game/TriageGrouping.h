#pragma once

#include "app/core/model/TriageBucket.h"
#include "app/sync/GameAchievementsView.h"

#include <QList>
#include <QSet>

#include <map>

namespace kestrovin {

// Missable rows still locked, and how many of them carry an unverified missable tag.
struct MissableCounts {
    int missable = 0;
    int unverified = 0;

    friend bool operator==(const MissableCounts&, const MissableCounts&) = default;
};

// The bucket of a row, first match wins: missable, then NG+, then story-guaranteed;
// every other row (DLC, online, co-op, grind, untagged) is "other".
TriageBucket triageBucketOf(const AchievementRow& row);

// The rows that are not unlocked, in the view's order.
QList<AchievementRow> lockedRows(const GameAchievementsView& view);
int countUnlockedRows(const GameAchievementsView& view);
int countRemainingRows(const GameAchievementsView& view);

// Rarest first: the key is the global percent, 999 for a row without one.
int compareByGlobalPercent(const AchievementRow& a, const AchievementRow& b);

// The rows of the visible buckets, by bucket order and then rarest first; rows that
// compare equal keep the order they were given in.
QList<AchievementRow> groupByTriageBucket(const QList<AchievementRow>& rows, const QSet<TriageBucket>& hidden);

// Rows per bucket, holding only buckets with at least one row.
std::map<TriageBucket, int> countByTriageBucket(const QList<AchievementRow>& rows);

MissableCounts countMissables(const QList<AchievementRow>& rows);

} // namespace kestrovin
