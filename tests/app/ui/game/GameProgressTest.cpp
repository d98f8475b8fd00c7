/*
 * Unit tests for the game page's pure helpers: completion percent, ratio and their texts, the
 * pixel spans of the distribution bar, and restoring stored scroll offsets.
 */
#include "app/ui/game/DistributionLayout.h"
#include "app/ui/game/GameProgressText.h"
#include "app/ui/game/ScrollOffsetStore.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace kestrovin;

TEST(CompletionPercent, WholePercentBelowTheExactOneInIntegers)
{
    const struct {
        int unlocked, total, percent;
    } cases[] = {{29, 100, 29}, {29, 50, 58}, {57, 100, 57}, {39, 40, 97}, {40, 40, 100}, {199, 200, 99}, {0, 0, 0}, {0, 5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(completionPercent(c.unlocked, c.total), c.percent) << c.unlocked << "/" << c.total;
    EXPECT_EQ(percentText(97), QStringLiteral("97%"));
    EXPECT_EQ(unlockedCountText(12, 40), QStringLiteral("12 OF 40 UNLOCKED"));
}

TEST(CompletionRatio, IsZeroWithoutRows)
{
    GameAchievementsView view;
    EXPECT_EQ(completionRatio(view), 0.0);
    view.rows.resize(4);
    view.rows[0].unlocked = true;
    // One of four rows unlocked gives 0.25.
    EXPECT_DOUBLE_EQ(completionRatio(view), 0.25);
}

TEST(DistributionSpans, SpansAndGapsFillTheWidthExactly)
{
    const struct {
        std::vector<int> counts;
        int width;
    } cases[] = {{{1, 1, 1}, 100}, {{12, 3, 25}, 301}, {{1}, 7}, {{1, 2, 3, 4, 5}, 97}, {{1000, 1}, 50}, {{7, 7}, 3}};
    const int gap = 1;
    for (const auto& c : cases) {
        const auto spans = distributionSpans(c.counts, c.width, gap);
        ASSERT_EQ(spans.size(), c.counts.size());
        EXPECT_EQ(spans.front().x, 0);
        for (size_t i = 1; i < spans.size(); ++i)
            EXPECT_EQ(spans[i].x, spans[i - 1].x + spans[i - 1].width + gap) << c.width;
        // Spans start at 0, lie one gap apart, and the last ends exactly at the width, even for 7
        // and 7 in 3 px, where only 2 px remain for two spans.
        EXPECT_EQ(spans.back().x + spans.back().width, c.width) << c.width;
    }
    // Proportional: 12:3:25 over 200 px less two gaps.
    const auto spans = distributionSpans({12, 3, 25}, 202, 1);
    // 202 less two 1 px gaps leaves 200 px for 40 counts, 5 px each: 12 gets 60, 3 gets 15, 25
    // gets 125.
    EXPECT_EQ(spans[0].width, 60);
    EXPECT_EQ(spans[1].width, 15);
    EXPECT_EQ(spans[2].width, 125);
}

TEST(ScrollOffsetStore, RestoreClampsWithoutForgettingTheStoredOffset)
{
    ScrollOffsetStore store;
    EXPECT_EQ(restoredScrollOffset(store, 10, 500), 0.0);
    store.setOffset(10, 5000);
    // Restoring clamps to the current maximum, 1200, while the store keeps 5000 for a longer list
    // later; a negative maximum clamps to 0 and an unknown game restores 0.
    EXPECT_EQ(restoredScrollOffset(store, 10, 1200), 1200.0);
    EXPECT_EQ(store.offsetOf(10), 5000.0);
    EXPECT_EQ(restoredScrollOffset(store, 10, 9000), 5000.0);
    EXPECT_EQ(restoredScrollOffset(store, 10, -1), 0.0);
}
