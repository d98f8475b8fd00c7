#include "app/steam/local/RunningGameHolders.h"
#include "app/steam/local/StatsWatchHolders.h"
#include "app/sync/loader/GameDataHolders.h"
#include "app/sync/follow/RunningGameRefresh.h"
#include "tests/app/sync/follow/FollowFixtures.h"

#include <chrono>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

// The refresh loop over a hand-fed running game and stats stream; games 570 and 440
// are on screen, so each reload of theirs shows in the build counts.
class RefreshLoopTest : public FollowTest {
protected:
    void start()
    {
        container = std::make_unique<Container>(Overrides()
                                                    .add(runningAppIdProvider, running.holder())
                                                    .add(statsFileChangesProvider, statsChanges.holder())
                                                    .addFamily(gameAchievementsProvider, views.family()));
        for (const int appId : {570, 440})
            shown.append(container->listen(gameAchievementsProvider(appId), [](const AsyncValue<GameAchievementsView>&) {}));
        loop = container->listen(runningGameRefreshProvider, [](const std::monostate&) {});
        clock.settle();
    }
    int builds(int appId) const { return views.builds.value(appId); }

    FakeStream<std::optional<int>> running;
    FakeStream<int> statsChanges{StreamEmits::everyValue};
    FakeGameViews views;
    std::unique_ptr<Container> container;
    QList<Subscription> shown;
    Subscription loop;
};

} // namespace

TEST_F(RefreshLoopTest, TheRunningGameReloadsOnItsOwnStatsChangesAndEverySixtySeconds)
{
    running.set(570);
    start();
    ASSERT_EQ(builds(570), 1); // the first load belongs to the page, not to the loop

    statsChanges.set(440);
    clock.settle();
    EXPECT_EQ(builds(570), 1);
    statsChanges.set(570);
    clock.settle();
    EXPECT_EQ(builds(570), 2);
    statsChanges.set(570); // the same id again is another change
    clock.settle();
    EXPECT_EQ(builds(570), 3);

    clock.advance(59s);
    EXPECT_EQ(builds(570), 3);
    clock.advance(1s);
    EXPECT_EQ(builds(570), 4);
    clock.advance(120s);
    EXPECT_EQ(builds(570), 6);
    EXPECT_EQ(builds(440), 1);
}

TEST_F(RefreshLoopTest, ASwitchReloadsTheNewGameAtOnceAndMovesTimerAndStatsToIt)
{
    running.set(570);
    start();
    clock.advance(30s);

    running.set(440);
    clock.settle();
    EXPECT_EQ(builds(440), 2);

    statsChanges.set(570);
    clock.settle();
    EXPECT_EQ(builds(570), 1);
    statsChanges.set(440);
    clock.settle();
    EXPECT_EQ(builds(440), 3);

    // The new timer counts from the switch: nothing at 60 s after the first start.
    clock.advance(30s);
    EXPECT_EQ(builds(570), 1);
    EXPECT_EQ(builds(440), 3);
    clock.advance(30s);
    EXPECT_EQ(builds(440), 4);
}

TEST_F(RefreshLoopTest, AStoppedGameLeavesTheLoopIdle)
{
    running.set(std::nullopt);
    start();
    EXPECT_EQ(clock.pendingTimerCount(), 0);

    running.set(570);
    clock.settle();
    EXPECT_EQ(builds(570), 2);
    EXPECT_EQ(clock.pendingTimerCount(), 1);

    running.set(std::nullopt);
    clock.settle();
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    statsChanges.set(570);
    clock.advance(5min);
    EXPECT_EQ(builds(570), 2);
}
