/*
 * Tests the library check controller inside a Container whose providers are overridden. The
 * snapshot cache is the fixture's, the owned-game list is scripted and can throw, each scan is
 * built by the fixture's makeScan, and changed-game refreshes are recorded. start() launches
 * runLibraryCheck in a coroutine that records whether it finished and what it threw. Each test
 * drives virtual time until the run ends, then checks the published states, the refreshed ids and
 * the counters showing whether the library was read or a scan was built.
 */
#include "app/core/model/OwnedGame.h"
#include "app/sync/check/LibraryCheckHolders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/sync/cache/SnapshotCacheProvider.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/Container.h"
#include "tests/app/sync/check/CheckFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// The check's holders in a container of their own: the scans are the fixture's, the
// library list is scripted.
class LibraryCheckControllerTest : public ::testing::Test, public ScanFixture {
protected:
    LibraryCheckControllerTest()
        : container(Overrides()
                        .add(snapshotCacheProvider,
                             ValueProvider<std::shared_ptr<SnapshotCache>>([this](Ref) { return cache; }))
                        .add(libraryGamesProvider, AsyncProvider<QList<OwnedGame>>([this](Ref) { return libraryList(); }))
                        .add(libraryScanFactoryProvider, ValueProvider<LibraryScanFactory>([this](Ref) {
                                 // Each factory call is counted and swaps the fixture's nameOf for
                                 // the one the controller passes, which is why stored game names
                                 // come from the library list.
                                 return LibraryScanFactory([this](LibraryScan::NameOf nameOf) {
                                     ++scansMade;
                                     std::shared_ptr<LibraryScan> scan = makeScan(scanSteamId);
                                     scan->nameOf = std::move(nameOf);
                                     return scan;
                                 });
                             }))
                        .add(changedGameRefreshProvider, ValueProvider<ChangedGameRefresh>([this](Ref) {
                                 // Records the id of each game the controller asks to refresh, in
                                 // call order.
                                 return ChangedGameRefresh([this](const Ref&, int appId) { refreshed.append(appId); });
                             })))
    {
    }

    QCoro::Task<QList<OwnedGame>> libraryList()
    {
        // The count goes up before the possible throw, so a failing read is still counted.
        ++libraryBuilds;
        if (libraryFails)
            throw std::runtime_error("library unreadable");
        // The list is copied when the call runs, so a test can change library between runs.
        co_return QList<OwnedGame>(library);
    }

    LibraryCheckController& controller() { return container.notifier(libraryCheckProvider); }
    LibraryCheckState state() { return container.read(libraryCheckProvider); }

    // Starts a run; `finished` turns true when it has ended, `failure` holds what it threw.
    struct Run {
        bool finished = false;
        std::exception_ptr failure;
        QCoro::Task<> task;
    };
    // The coroutine runs at once until its first suspension, and it catches everything so a
    // throwing run is recorded rather than lost. The Run is on the heap, so the pointer the
    // coroutine writes through stays valid while the returned unique_ptr lives.
    std::unique_ptr<Run> start()
    {
        auto run = std::make_unique<Run>();
        run->task = [](LibraryCheckController& check, Run* into) -> QCoro::Task<> {
            try {
                QCoro::Task<> running = check.runLibraryCheck();
                co_await std::move(running);
            } catch (...) {
                into->failure = std::current_exception();
            }
            into->finished = true;
        }(controller(), run.get());
        return run;
    }

    QList<OwnedGame> library;
    bool libraryFails = false;
    int libraryBuilds = 0;
    QString scanSteamId = X;
    int scansMade = 0;
    QList<int> refreshed;
    Container container;
};

OwnedGame game(int appId)
{
    return OwnedGame{appId, QStringLiteral("Owned %1").arg(appId), 10, true};
}

} // namespace

TEST_F(LibraryCheckControllerTest, RunPublishesEachEventAndEndsStoppedThenRefreshesWrittenGames)
{
    library = {game(10), game(20)};
    catalogs.names.insert(10, {QStringLiteral("A")});
    community->answers = {{10, {CommunityPublicList{{page(QStringLiteral("A"), true, 9)}}}},
                          {20, {CommunityNoAchievements{}}}};
    QList<LibraryCheckState> seen;
    Subscription listening = container.listen(libraryCheckProvider, [&](const LibraryCheckState& s) { seen.append(s); });
    EXPECT_EQ(state(), LibraryCheckState{});

    std::unique_ptr<Run> run = start();
    drive([&] { return run->finished; });
    ASSERT_TRUE(run->finished);
    EXPECT_FALSE(run->failure);

    // First comes a running state with no progress. Each scan event then follows with running
    // true, and the final completed event carries running false. Game 10 writes a new platinum, so
    // its event names it.
    EXPECT_EQ(seen, (QList<LibraryCheckState>{{std::nullopt, true},
                                              {progress(0, 2, 0, 0), true},
                                              {progress(1, 2, 1, 1, 10), true},
                                              {progress(2, 2, 1, 2), true},
                                              {ended(2, 2, 1, 2, LibraryScanStop::completed), false}}));
    // Only game 10 wrote a snapshot, so only it is refreshed; game 20 answered without
    // achievements.
    EXPECT_EQ(refreshed, QList<int>{10});
    EXPECT_EQ(storedSnapshot(10)->gameName, QStringLiteral("Owned 10")) << "names come from the library list";
}

TEST_F(LibraryCheckControllerTest, FailureEndsTheRunAndTheCheckCanStartAgain)
{
    libraryFails = true;
    std::unique_ptr<Run> failed = start();
    drive([&] { return failed->finished; });
    ASSERT_TRUE(failed->failure);
    EXPECT_FALSE(state().running);

    libraryFails = false;
    // Invalidated so the second run builds the library list again instead of reusing the failed
    // one.
    container.invalidate(libraryGamesProvider);
    library = {game(1)};
    community->answers = {{1, {CommunityNoAchievements{}}}};
    std::unique_ptr<Run> again = start();
    drive([&] { return again->finished; });
    EXPECT_FALSE(again->failure);
    // Two scans were built, so the failed run had already made its scan before the library read
    // threw.
    EXPECT_EQ(scansMade, 2);
    EXPECT_EQ(state(), (LibraryCheckState{ended(1, 1, 0, 1, LibraryScanStop::completed), false}));
}

TEST_F(LibraryCheckControllerTest, SecondStartIsIgnoredAndStopEndsTheRunCancelled)
{
    library = {game(1), game(2), game(3)};
    community->answers = {{1, {CommunityNoAchievements{}}}, {2, {CommunityNoAchievements{}}}};
    std::unique_ptr<Run> run = start();
    // Waits until the first game's read has been made, so a run is in progress.
    drive([&] { return community->calls.size() == 1; });

    std::unique_ptr<Run> second = start();
    // While a run is in progress, a second start returns at once and builds no scan.
    EXPECT_TRUE(second->finished) << "ignored while running";
    EXPECT_EQ(scansMade, 1);

    controller().stopLibraryCheck();
    drive([&] { return run->finished; });
    EXPECT_FALSE(run->failure);
    // done reaches 2 of 3 while only game 1 counts as checked ok.
    EXPECT_EQ(state(), (LibraryCheckState{ended(2, 3, 0, 1, LibraryScanStop::cancelled), false})) << "the read in flight answers cancelled";
    controller().stopLibraryCheck(); // nothing left to stop
}

TEST_F(LibraryCheckControllerTest, WithoutASteamIdTheRunEndsCancelledWithoutAskingForTheLibrary)
{
    // An empty Steam id for the scan the factory builds.
    scanSteamId.clear();
    library = {game(1), game(2)};
    std::unique_ptr<Run> run = start();
    drive([&] { return run->finished; });
    ASSERT_TRUE(run->finished);
    EXPECT_FALSE(run->failure);
    EXPECT_EQ(state(), (LibraryCheckState{ended(0, 0, 0, 0, LibraryScanStop::cancelled), false}));
    // The run ends before the library list is requested at all.
    EXPECT_EQ(libraryBuilds, 0) << "the library list would ask for the owned games";
    EXPECT_TRUE(community->calls.isEmpty());
}
