/*
 * These tests cover the triage helpers for achievement rows. They check which bucket a row's tags
 * pick, how rows are grouped by bucket and then sorted rarest first, and how rows with no global
 * percent are ordered. They also check the locked, unlocked and missable counts and the chip and
 * label texts. Last, they check that the hidden-bucket provider takes its first value from the
 * settings and after that changes only through its own setters. Rows are built with a small helper
 * and compared by their API names.
 */
#include "app/core/SettingsNotifier.h"
#include "app/ui/game/HiddenTriageBuckets.h"
#include "app/ui/game/TriageGrouping.h"
#include "app/ui/game/TriageText.h"
#include "engine/state/Container.h"

#include <gtest/gtest.h>

using namespace kestrovin;

namespace {

// Builds the smallest row the triage code reads: with the defaults it has no tags, no global
// percent and is locked.
AchievementRow triageRow(const QString& apiName, QList<AchievementTag> tags = {}, std::optional<double> percent = {},
                   bool unlocked = false)
{
    AchievementRow r;
    r.apiName = apiName;
    r.tags = std::move(tags);
    r.globalPercent = percent;
    r.unlocked = unlocked;
    return r;
}

// Reduces rows to their API names so that order and membership can be compared as one QStringList.
QStringList names(const QList<AchievementRow>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.apiName;
    return out;
}

} // namespace

// The order of tags inside the list does not decide the bucket, since missable wins over
// storyGuaranteed either way round. The order of precedence is missable, then ngPlus, then
// guaranteed, then other. A row with only dlc, with only online, coop and grind, or with no tags
// at all lands in other.
TEST(TriageBucketOf, FirstMatchingTagWins)
{
    using T = AchievementTag;
    const struct {
        QList<T> tags;
        TriageBucket bucket;
    } cases[] = {
        {{T::missable, T::storyGuaranteed}, TriageBucket::missable},
        {{T::storyGuaranteed, T::missable}, TriageBucket::missable},
        {{T::ngPlus, T::dlc}, TriageBucket::ngPlus},
        {{T::storyGuaranteed, T::ngPlus}, TriageBucket::ngPlus},
        {{T::storyGuaranteed}, TriageBucket::guaranteed},
        {{T::dlc}, TriageBucket::other},
        {{T::online, T::coop, T::grind}, TriageBucket::other},
        {{}, TriageBucket::other},
    };
    // The tag count printed with a failure tells which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(triageBucketOf(triageRow("a", c.tags)), c.bucket) << c.tags.size();
}

TEST(GroupByTriageBucket, OrdersByBucketThenRarestFirstAndDropsHiddenBuckets)
{
    using T = AchievementTag;
    // The rows are mixed on purpose: other5 comes before other04 in the input, and two rows in
    // other have no percent.
    const QList<AchievementRow> rows{
        triageRow("other5", {}, 5.0),          triageRow("otherNone", {}),
        triageRow("other04", {T::dlc}, 0.4),   triageRow("guaranteed1", {T::storyGuaranteed}, 1.0),
        triageRow("missable50", {T::missable}, 50.0), triageRow("ng2", {T::ngPlus}, 2.0),
        triageRow("otherNone2", {T::grind}),   triageRow("missable10", {T::missable}, 10.0),
    };
    // With nothing hidden, buckets come in the order missable, ngPlus, other, guaranteed. Inside a
    // bucket, rows go rarest first, so other04 (0.4) comes before other5 (5.0). Rows without a
    // percent follow, in input order, so otherNone stays before otherNone2.
    EXPECT_EQ(names(groupByTriageBucket(rows, {})),
              (QStringList{"missable10", "missable50", "ng2", "other04", "other5", "otherNone", "otherNone2", "guaranteed1"}));
    // Hiding guaranteed and missable drops their rows but leaves the order of the rest unchanged.
    EXPECT_EQ(names(groupByTriageBucket(rows, {TriageBucket::guaranteed, TriageBucket::missable})),
              (QStringList{"ng2", "other04", "other5", "otherNone", "otherNone2"}));
    // Hiding every one of the four buckets leaves nothing to show.
    EXPECT_TRUE(groupByTriageBucket(rows, {TriageBucket::missable, TriageBucket::ngPlus, TriageBucket::other,
                                           TriageBucket::guaranteed})
                    .isEmpty());
}

// A negative result puts the first row first. A row with no percent sorts after any row that has
// one. Two rows without a percent tie.
TEST(CompareByGlobalPercent, RowsWithoutAPercentComeLast)
{
    EXPECT_LT(compareByGlobalPercent(triageRow("a", {}, 0.4), triageRow("b", {}, 5.0)), 0);
    EXPECT_GT(compareByGlobalPercent(triageRow("a", {}), triageRow("b", {}, 99.9)), 0);
    EXPECT_EQ(compareByGlobalPercent(triageRow("a", {}), triageRow("b", {})), 0);
    // A percent of 999.0 compares equal to a missing percent here, so it ties rather than sorting
    // first.
    EXPECT_EQ(compareByGlobalPercent(triageRow("a", {}, 999.0), triageRow("b", {})), 0);
}

// The six rows are locked m1, m2, g and o, and unlocked m3 and done. That gives 2 unlocked and 4
// remaining. Locked rows keep their input order.
TEST(TriageCounts, CountLockedRowsPerBucketAndMissables)
{
    using T = AchievementTag;
    GameAchievementsView view;
    view.rows = {triageRow("m1", {T::missable}), triageRow("m2", {T::missable}), triageRow("m3", {T::missable}, {}, true),
                 triageRow("g", {T::storyGuaranteed}), triageRow("o", {}), triageRow("done", {}, {}, true)};
    // m2 and m3 both carry an unverified missable tag, but only m2 is locked.
    view.rows[1].unverifiedTags = {T::missable};
    view.rows[2].unverifiedTags = {T::missable};

    EXPECT_EQ(countUnlockedRows(view), 2);
    EXPECT_EQ(countRemainingRows(view), 4);
    EXPECT_EQ(names(lockedRows(view)), (QStringList{"m1", "m2", "g", "o"}));
    const auto counts = countByTriageBucket(lockedRows(view));
    // The map holds only buckets that have rows, so ngPlus has no zero entry.
    EXPECT_EQ(counts, (std::map<TriageBucket, int>{{TriageBucket::missable, 2}, {TriageBucket::other, 1}, {TriageBucket::guaranteed, 1}}));
    // The 2 counts the locked missables m1 and m2. The 1 counts m2 alone, because m3 is unverified
    // but unlocked.
    EXPECT_EQ(countMissables(view.rows), (MissableCounts{2, 1})) << "an unlocked missable row is not counted";
}

// The chips join the upper-case bucket label and the count with a middle dot. The remaining label
// has the same wording for 1 and 2. The unverified text reads "1 is unverified" for one and "N
// unverified" for more.
TEST(TriageText, FormsOfTheCountsAndLabels)
{
    EXPECT_EQ(triageChipText(TriageBucket::missable, 3), QStringLiteral("MISSABLE \u00B7 3"));
    EXPECT_EQ(triageChipText(TriageBucket::ngPlus, 1), QStringLiteral("NG+ / REPLAY \u00B7 1"));
    EXPECT_EQ(remainingLabelText(1), QStringLiteral("WHAT'S LEFT \u00B7 1 REMAINING"));
    EXPECT_EQ(remainingLabelText(2), QStringLiteral("WHAT'S LEFT \u00B7 2 REMAINING"));
    EXPECT_EQ(missableCountText(1), QStringLiteral("1 missable this playthrough"));
    EXPECT_EQ(missableCountText(2), QStringLiteral("2 missable this playthrough"));
    EXPECT_EQ(missableUnverifiedText(1), QStringLiteral("1 is unverified \u2014 double-check the guide before you rely on it."));
    EXPECT_EQ(missableUnverifiedText(3), QStringLiteral("3 unverified \u2014 double-check the guide before you rely on it."));
}

// The test runs once for each starting value of hideGuaranteed, so the seeding is checked in both
// directions.
TEST(HiddenTriageBuckets, FirstValueFromTheSettingThenOnlyTheSetters)
{
    for (const bool hideGuaranteed : {false, true}) {
        Container container;
        auto& settings = container.notifier(settingsProvider);
        AppSettings start = container.read(settingsProvider);
        start.hideGuaranteed = hideGuaranteed;
        // The setting is stored before the first read of the hidden-bucket provider, so that read
        // sees it.
        settings.setState(start);

        // Whether guaranteed is in the first set follows the setting at that moment.
        const QSet<TriageBucket> first = container.read(hiddenTriageBucketsProvider);
        EXPECT_EQ(first.contains(TriageBucket::guaranteed), hideGuaranteed);

        // A later change of the setting does not rebuild the set.
        AppSettings flipped = start;
        flipped.hideGuaranteed = !hideGuaranteed;
        settings.setState(flipped);
        EXPECT_EQ(container.read(hiddenTriageBucketsProvider), first);

        auto& hidden = container.notifier(hiddenTriageBucketsProvider);
        // Clearing guaranteed first makes both loop passes continue from the same empty set.
        hidden.setGuaranteedHidden(false);
        hidden.toggleHiddenTriageBucket(TriageBucket::missable);
        // setGuaranteedHidden adds or removes only guaranteed and leaves a toggled missable in
        // place.
        hidden.setGuaranteedHidden(true);
        EXPECT_EQ(container.read(hiddenTriageBucketsProvider), (QSet<TriageBucket>{TriageBucket::missable, TriageBucket::guaranteed}));
        hidden.setGuaranteedHidden(false);
        EXPECT_EQ(container.read(hiddenTriageBucketsProvider), (QSet<TriageBucket>{TriageBucket::missable}));
        // A second toggle of the same bucket removes it again, leaving the set empty.
        hidden.toggleHiddenTriageBucket(TriageBucket::missable);
        EXPECT_TRUE(container.read(hiddenTriageBucketsProvider).isEmpty());
    }
}
