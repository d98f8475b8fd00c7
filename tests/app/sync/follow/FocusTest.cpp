/*
 * Checks how the focused game is chosen and saved. At start the focus takes the running game, else
 * the last opened app from settings, else the installed game with the latest last-played time once
 * the local snapshot arrives. Each test builds a container over a hand-fed running-game stream,
 * preset settings and a snapshot loader delayed by one virtual second. It records every saved
 * lastOpenedAppId through a settings listener and keeps the focus live with a second subscription.
 * Later, a new running game moves the focus, a user pick holds until the running game changes, and
 * a stop keeps the last focus.
 */
#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/RunningGameHolders.h"
#include "app/sync/follow/FocusHolders.h"
#include "engine/async/KeptAlive.h"
#include "tests/app/sync/follow/FollowFixtures.h"
#include "tests/app/sync/follow/FollowFixtures.h"

#include <chrono>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

// A lastPlayed of nullopt models a game that was never played.
InstalledGame installed(qint64 appId, std::optional<qint64> lastPlayed)
{
    InstalledGame game;
    game.appId = appId;
    game.name = QStringLiteral("Game %1").arg(appId);
    game.lastPlayed = lastPlayed;
    return game;
}

// The focus holder over a hand-fed running game, preset settings and a local
// snapshot that arrives one (virtual) second after it is asked for.
class FocusTest : public FollowTest {
protected:
    void start(std::optional<int> lastOpened)
    {
        container = std::make_unique<Container>(
            Overrides()
                .add(runningAppIdProvider, running.holder())
                .add(settingsProvider, presetSettings(lastOpened))
                .add(localSteamSnapshotProvider, AsyncProvider<LocalSteamSnapshot>(keptAlive([this](Ref) -> QCoro::Task<LocalSteamSnapshot> {
                         // The one-second virtual delay lets tests read the focus both before the
                         // snapshot exists and after it arrives.
                         co_await Clock::current().sleep(1s);
                         LocalSteamSnapshot snapshot;
                         snapshot.installedGames = installedGames;
                         co_return snapshot;
                     }))));
        savedSubscription = container->listen(settingsProvider, [this](const AppSettings& settings) {
            // Each settings value the listener receives adds its lastOpenedAppId, or -1 when it is
            // unset.
            saved.push_back(settings.lastOpenedAppId.value_or(-1));
        });
        focusSubscription = container->listen(focusedGameProvider, [](const std::optional<int>&) {});
        // Runs the work due now; the delayed snapshot still waits its virtual second.
        clock.settle();
    }

    std::optional<int> focus() { return container->read(focusedGameProvider); }
    FocusedGameNotifier& notifier() { return container->notifier(focusedGameProvider); }

    FakeStream<std::optional<int>> running;
    QList<InstalledGame> installedGames;
    std::unique_ptr<Container> container;
    std::vector<int> saved; // not a QList<int>: Qt 6.4 compares two empty ones with memcmp on null
    Subscription savedSubscription;
    Subscription focusSubscription;
};

struct StartCase {
    const char* name;
    // Double optional: an outer nullopt means the stream never got a value, while an inner nullopt
    // means it reports that no game runs.
    std::optional<std::optional<int>> running; // outer none: the running game is not known yet
    std::optional<int> lastOpened;
    std::optional<int> focus;
    std::vector<int> saved;
};

} // namespace

TEST_F(FocusTest, StartsOnTheRunningGameElseTheLastOpenedAndSavesARunningGameOnce)
{
    // For example, with 570 running and 440 last opened, the focus is 570 and 570 is saved once;
    // when 570 was already last opened, nothing is saved.
    const QList<StartCase> cases{
        {"no game runs, 440 last opened", std::optional<int>(), 440, 440, {}},
        {"570 runs, 440 last opened", std::optional<int>(570), 440, 570, {570}},
        {"570 runs and was last opened", std::optional<int>(570), 570, 570, {}},
        {"570 runs, nothing last opened", std::optional<int>(570), std::nullopt, 570, {570}},
        {"the running game is not known yet", std::nullopt, 440, 440, {}},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh stream for each case, so an earlier case's value does not become the next
        // holder's first value.
        running = FakeStream<std::optional<int>>();
        saved.clear();
        if (c.running)
            running.set(*c.running);
        start(c.lastOpened);
        // This passes the snapshot's one-second delay, but installedGames is empty here, so the
        // snapshot cannot change the focus.
        clock.advance(5s);
        EXPECT_EQ(focus(), c.focus);
        EXPECT_EQ(saved, c.saved);
        // Both subscriptions are closed before the container is reset, so neither outlives it.
        focusSubscription.close();
        savedSubscription.close();
        container.reset();
    }
    EXPECT_TRUE(log->messages(LogLevel::debug).contains(QStringLiteral("[focus] initial appId=570 (running=570, lastOpened=440)")));
    EXPECT_TRUE(log->messages(LogLevel::debug).contains(QStringLiteral("[focus] initial appId=440 (running=null, lastOpened=440)")));
}

TEST_F(FocusTest, WithNeitherItAdoptsTheMostRecentlyPlayedGameWhenTheSnapshotArrives)
{
    // Games 20 and 30 share the latest time, 300; the expected 20 shows the earlier entry wins the
    // tie, and 40 has no time at all.
    installedGames = {installed(10, 100), installed(20, 300), installed(30, 300), installed(40, std::nullopt)};
    running.set(std::nullopt);
    start(std::nullopt);
    EXPECT_EQ(focus(), std::nullopt);

    clock.advance(1s);
    EXPECT_EQ(focus(), 20);
    EXPECT_EQ(saved, std::vector<int>{20});
    EXPECT_TRUE(log->messages(LogLevel::debug).contains(QStringLiteral("[focus] adopting most-recently-played 20")));

    // Adopted once: a later snapshot with another favourite changes nothing.
    installedGames = {installed(30, 900)};
    // The reload makes 30 the latest-played game, yet the focus stays on 20.
    container->invalidate(localSteamSnapshotProvider);
    clock.advance(1s);
    EXPECT_EQ(focus(), 20);
}

TEST_F(FocusTest, ASnapshotLoadedBeforeTheFocusIsOnlyUsedOnceItChanges)
{
    installedGames = {installed(10, 100)};
    running.set(std::nullopt);
    container = std::make_unique<Container>(
        Overrides()
            .add(runningAppIdProvider, running.holder())
            .add(settingsProvider, presetSettings(std::nullopt))
            .add(localSteamSnapshotProvider, AsyncProvider<LocalSteamSnapshot>(keptAlive([this](Ref) -> QCoro::Task<LocalSteamSnapshot> {
                     LocalSteamSnapshot snapshot;
                     snapshot.installedGames = installedGames;
                     co_return snapshot;
                 }))));
    // Listening to the snapshot first makes it load, with no delay here, before the focus holder
    // exists.
    Subscription snapshot = container->listen(localSteamSnapshotProvider, [](const AsyncValue<LocalSteamSnapshot>&) {});
    ASSERT_FALSE(container->read(localSteamSnapshotProvider).isLoading());
    focusSubscription = container->listen(focusedGameProvider, [](const std::optional<int>&) {});
    clock.settle();
    // The snapshot that was already loaded is not adopted.
    EXPECT_EQ(focus(), std::nullopt);

    // Nothing was played: no game is adopted.
    installedGames = {installed(10, 0), installed(11, std::nullopt)};
    container->invalidate(localSteamSnapshotProvider);
    clock.settle();
    EXPECT_EQ(focus(), std::nullopt);

    installedGames = {installed(10, 100), installed(11, 50)};
    container->invalidate(localSteamSnapshotProvider);
    clock.settle();
    // 10 at time 100 beats 11 at time 50.
    EXPECT_EQ(focus(), 10);
}

TEST_F(FocusTest, FollowsTheRunningGameAPickHoldsUntilItChangesAndAStopKeepsTheFocus)
{
    running.set(570);
    start(std::nullopt);
    ASSERT_EQ(focus(), 570);

    // A user pick overrides the running game until the stream reports a different game.
    notifier().selectFocusedGame(730);
    EXPECT_EQ(focus(), 730);
    running.set(570); // the same game still runs
    EXPECT_EQ(focus(), 730);

    running.set(440);
    EXPECT_EQ(focus(), 440);
    EXPECT_TRUE(log->messages(LogLevel::debug).contains(QStringLiteral("[focus] following running game 440 (was 730)")));

    // Stopping the game keeps the focus on 440, even ten seconds later.
    running.set(std::nullopt);
    clock.advance(10s);
    EXPECT_EQ(focus(), 440);
    // Saves come in order: the start on 570, the pick of 730, then the switch to 440; the stop
    // saves nothing.
    EXPECT_EQ(saved, (std::vector<int>{570, 730, 440}));
}
