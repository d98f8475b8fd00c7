#include "app/steam/local/RunningGameHolders.h"
#include "app/sync/loader/GameDataHolders.h"
#include "app/sync/follow/UnlockToastQueue.h"
#include "tests/app/sync/follow/FollowFixtures.h"

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// The queue over a hand-fed running game and scripted game views; `reload` runs the
// running game's load again, as the refresh loop would.
class UnlockQueueTest : public FollowTest {
protected:
    void SetUp() override
    {
        container = std::make_unique<Container>(
            Overrides().add(runningAppIdProvider, running.holder()).addFamily(gameAchievementsProvider, views.family()));
        overlay = container->listen(unlockToastQueueProvider, [](const QList<AchievementRow>&) {});
    }

    void run(std::optional<int> appId)
    {
        running.set(appId);
        clock.settle();
    }
    void reload(int appId, const QStringList& rows)
    {
        views.rows[appId] = rows;
        container->invalidate(gameAchievementsProvider(appId));
        clock.settle();
    }
    QStringList queued() { return apiNamesOf(container->read(unlockToastQueueProvider)); }
    UnlockToastQueue& queue() { return container->notifier(unlockToastQueueProvider); }

    FakeStream<std::optional<int>> running;
    FakeGameViews views;
    std::unique_ptr<Container> container;
    Subscription overlay;
};

} // namespace

TEST_F(UnlockQueueTest, TheFirstViewOnlyRecordsAndANewUnlockIsQueuedOnce)
{
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(QStringLiteral("OLD_%1*").arg(i));
    views.rows[570] = twelve + QStringList{"NEW"};
    run(570);
    EXPECT_EQ(views.builds.value(570), 1);
    EXPECT_TRUE(queued().isEmpty());

    reload(570, twelve + QStringList{"NEW*"});
    EXPECT_EQ(queued(), QStringList{"NEW"});
    reload(570, twelve + QStringList{"NEW*"});
    EXPECT_EQ(queued(), QStringList{"NEW"});
    EXPECT_TRUE(container->read(unlockToastQueueProvider).first().unlocked);
}

TEST_F(UnlockQueueTest, UnlocksOfOneViewFollowThoseWaitingInTheViewsOrder)
{
    views.rows[570] = {"A", "B", "C", "D"};
    run(570);
    reload(570, {"A*", "B", "C", "D"});
    reload(570, {"A*", "B*", "C*", "D*"});
    EXPECT_EQ(queued(), (QStringList{"A", "B", "C", "D"}));

    queue().dequeueUnlockToast(QStringLiteral("A"));
    queue().dequeueUnlockToast(QStringLiteral("B"));
    EXPECT_EQ(queued(), (QStringList{"C", "D"}));
}

TEST_F(UnlockQueueTest, DequeueRemovesTheRowThatWasShownAndNothingElse)
{
    views.rows[570] = {"A", "B"};
    run(570);
    queue().dequeueUnlockToast(QStringLiteral("A")); // empty queue: nothing happens
    EXPECT_TRUE(queued().isEmpty());

    reload(570, {"A*", "B"});
    // While A's toast plays, the game changes and the queue is filled anew.
    views.rows[440] = {"X"};
    run(440);
    reload(440, {"X*"});
    ASSERT_EQ(queued(), QStringList{"X"});
    queue().dequeueUnlockToast(QStringLiteral("A"));
    EXPECT_EQ(queued(), QStringList{"X"});
    queue().dequeueUnlockToast(QStringLiteral("X"));
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(UnlockQueueTest, AFailedLoadQueuesNothingAndAThinnerViewDoesNotAnnounceAgain)
{
    views.rows[570] = {"A*", "B", "C"};
    run(570);

    views.failing.insert(570);
    reload(570, {"A*", "B*", "C"});
    EXPECT_TRUE(queued().isEmpty());
    views.failing.clear();
    reload(570, {"A*", "B*", "C"});
    EXPECT_EQ(queued(), QStringList{"B"});

    // A view that lacks A and B (a source with less to say) and then one with them again.
    reload(570, {"A", "B", "C"});
    reload(570, {"A*", "B*", "C"});
    EXPECT_EQ(queued(), QStringList{"B"});
}

TEST_F(UnlockQueueTest, AGameRunAgainIsComparedWithItsLastViewAndAChangeOfGameEmptiesTheQueue)
{
    views.rows[570] = {"A*", "B", "C"};
    run(570);
    reload(570, {"A*", "B*", "C"});
    ASSERT_EQ(queued(), QStringList{"B"});

    run(std::nullopt);
    EXPECT_TRUE(queued().isEmpty());

    // C was unlocked on another machine while the game was not running here.
    // The refresh loop reloads a game as it starts running again.
    run(570);
    EXPECT_TRUE(queued().isEmpty());
    reload(570, {"A*", "B*", "C*"});
    EXPECT_EQ(queued(), QStringList{"C"});
}
