/*
 * Tests the progress holders in a container whose dependencies are overridden. It uses a real
 * cache in its own folder, fake stats sources, the fixed account X, and empty local Steam and
 * library data. shownProgress listens to a game's progress holder and collects each settled value.
 * It then keeps the event loop spinning 300 ms more, so a background refresh and any rebuild it
 * triggers also get recorded. The tests cover three cases: a stale snapshot is shown and then
 * rebuilt once; a refresh whose write fails causes no rebuild; a fresh snapshot makes no request.
 */
#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/sync/progress/ProgressHolders.h"
#include "app/sync/cache/SnapshotCacheProvider.h"
#include "engine/state/Container.h"
#include "tests/app/sync/progress/ProgressFixtures.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// The progress holders in a container of their own, over a real cache and fake stats.
class ProgressHoldersTest : public ::testing::Test, public CacheFixture {
protected:
    FakeStatsSources sources;
    // Built after sources, and handed to the container, which captures this to return it.
    std::shared_ptr<PlayerStatsQueue> queue = sources.queue();
    Container container{
        Overrides()
            .add(snapshotCacheProvider, ValueProvider<std::shared_ptr<SnapshotCache>>([this](Ref) { return cache; }))
            .add(steamIdProvider, ValueProvider<QString>([](Ref) { return X; }))
            .add(localSteamSnapshotProvider,
                 AsyncProvider<LocalSteamSnapshot>([](Ref) -> QCoro::Task<LocalSteamSnapshot> { co_return {}; }))
            .add(libraryGamesProvider,
                 AsyncProvider<QList<OwnedGame>>([](Ref) -> QCoro::Task<QList<OwnedGame>> { co_return {}; }))
            .add(playerStatsQueueProvider,
                 ValueProvider<std::shared_ptr<PlayerStatsQueue>>([this](Ref) { return queue; }))};

    // Every settled value the holder shows while it is listened to, until the reads end.
    std::vector<GameProgress> shownProgress(int appId)
    {
        std::vector<GameProgress> shown;
        Subscription listening = container.listen(
            gameProgressProvider(appId),
            [&](const AsyncValue<GameProgress>& value) {
                // Skips loading states, so a value shown again during a reload is not counted
                // twice.
                if (value.hasValue() && !value.isLoading())
                    shown.push_back(value.value());
            },
            true);
        spinUntil([&] { return !shown.empty(); });
        spinUntil([] { return false; }, 300); // a background refresh and its rebuild, if any
        return shown;
    }
};

} // namespace

TEST_F(ProgressHoldersTest, StaleProgressIsShownThenRebuiltOnceFromTheFreshlyWrittenSnapshot)
{
    // Worked timing: a snapshot 600 s old is stale, so it is shown first (2 of 4) and then rebuilt
    // from the refreshed stats (3 of 4).
    store(5, achievementsOf(2, 4), now() - 600);
    sources.answers[5] = statsOf(3, 4);
    EXPECT_EQ(shownProgress(5), (std::vector<GameProgress>{{false, 4, 2}, {false, 4, 3}}));
    EXPECT_EQ(sources.calls.size(), 1u) << "the rebuild finds fresh data and reads no more";
    // The cache-only provider now reads the snapshot the refresh wrote.
    EXPECT_EQ(await(awaitFuture(container.future(cachedProgressProvider(5)))), (GameProgress{false, 4, 3}));
}

TEST_F(ProgressHoldersTest, RefreshWhoseWriteFailsDoesNotRebuild)
{
    store(6, achievementsOf(2, 4), now() - 600);
    sources.answers[6] = statsOf(3, 4);
    // The refresh still reads the stats but cannot store them, so only the stale value is shown.
    blockWrites(6);
    ProgressLogCapture log;
    EXPECT_EQ(shownProgress(6), (std::vector<GameProgress>{{false, 4, 2}}));
    EXPECT_EQ(sources.calls.size(), 1u);
    EXPECT_TRUE(log.sink->messages(LogLevel::warning)
                    .contains(QStringLiteral("[grid] 6: fresh progress could not be cached → no rebuild (would loop)")));
}

TEST_F(ProgressHoldersTest, FreshProgressMakesNoRequestAndCachedProgressNeverDoes)
{
    // A snapshot 10 s old is fresh, so it is shown and nothing is refreshed.
    store(7, achievementsOf(1, 2), now() - 10);
    EXPECT_EQ(shownProgress(7), (std::vector<GameProgress>{{false, 2, 1}}));
    // Nothing is stored for game 8, so the cache-only provider answers absent without a request.
    EXPECT_EQ(await(awaitFuture(container.future(cachedProgressProvider(8)))), std::nullopt);
    EXPECT_TRUE(sources.calls.empty());
}
