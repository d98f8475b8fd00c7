/*
 * Classifies, orders and counts achievement rows for triage. triageBucketOf assigns a bucket by
 * the first matching tag, and the rest build on it. groupByTriageBucket drops hidden buckets and
 * orders by bucket value, then by global percent. countByTriageBucket tallies rows per bucket, and
 * countMissables counts locked missable rows and how many have that tag unverified.
 */
#include "app/ui/game/TriageGrouping.h"

#include <algorithm>

namespace kestrovin {

namespace {

double percentKey(const AchievementRow& row)
{
    // 999 sorts rows without a percent after every row whose percent is below 999.
    return row.globalPercent.value_or(999.0);
}

} // namespace

TriageBucket triageBucketOf(const AchievementRow& row)
{
    if (row.tags.contains(AchievementTag::missable))
        return TriageBucket::missable;
    if (row.tags.contains(AchievementTag::ngPlus))
        return TriageBucket::ngPlus;
    if (row.tags.contains(AchievementTag::storyGuaranteed))
        return TriageBucket::guaranteed;
    return TriageBucket::other;
}

QList<AchievementRow> lockedRows(const GameAchievementsView& view)
{
    QList<AchievementRow> locked;
    for (const AchievementRow& row : view.rows) {
        if (!row.unlocked)
            locked.append(row);
    }
    return locked;
}

int countUnlockedRows(const GameAchievementsView& view)
{
    return int(std::count_if(view.rows.cbegin(), view.rows.cend(), [](const AchievementRow& row) { return row.unlocked; }));
}

int countRemainingRows(const GameAchievementsView& view)
{
    return int(view.rows.size()) - countUnlockedRows(view);
}

int compareByGlobalPercent(const AchievementRow& a, const AchievementRow& b)
{
    const double left = percentKey(a);
    const double right = percentKey(b);
    if (left < right)
        return -1;
    if (left > right)
        return 1;
    return 0;
}

QList<AchievementRow> groupByTriageBucket(const QList<AchievementRow>& rows, const QSet<TriageBucket>& hidden)
{
    struct Keyed {
        TriageBucket bucket;
        // Pointers into rows stay valid because rows is neither copied nor changed during the
        // sort.
        const AchievementRow* row;
    };
    std::vector<Keyed> kept;
    kept.reserve(size_t(rows.size()));
    for (const AchievementRow& row : rows) {
        const TriageBucket bucket = triageBucketOf(row);
        if (!hidden.contains(bucket))
            kept.push_back({bucket, &row});
    }
    // stable_sort keeps the input order of rows with the same bucket and percent.
    std::stable_sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) {
        if (a.bucket != b.bucket)
            return int(a.bucket) < int(b.bucket);
        return compareByGlobalPercent(*a.row, *b.row) < 0;
    });
    QList<AchievementRow> grouped;
    grouped.reserve(qsizetype(kept.size()));
    for (const Keyed& keyed : kept)
        grouped.append(*keyed.row);
    return grouped;
}

std::map<TriageBucket, int> countByTriageBucket(const QList<AchievementRow>& rows)
{
    std::map<TriageBucket, int> counts;
    for (const AchievementRow& row : rows)
        ++counts[triageBucketOf(row)];
    return counts;
}

MissableCounts countMissables(const QList<AchievementRow>& rows)
{
    MissableCounts counts;
    for (const AchievementRow& row : rows) {
        // Unlocked rows are skipped even when tagged missable.
        if (row.unlocked || !row.tags.contains(AchievementTag::missable))
            continue;
        ++counts.missable;
        if (row.unverifiedTags.contains(AchievementTag::missable))
            ++counts.unverified;
    }
    return counts;
}

} // namespace kestrovin
