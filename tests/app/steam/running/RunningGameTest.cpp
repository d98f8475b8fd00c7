/*
 * Tests running-game detection in three layers. The first matches running executables' paths
 * against installed games' install folders; the second is a smoothing step that tolerates one
 * missed look; the third is a poll that looks every four seconds on a virtual clock. The fixture
 * writes two app manifests into a fake Steam home and runs pollRunningGame over a fake process
 * list, recording each value and the virtual time it arrived. GatedProcessList blocks a look until
 * it is opened, so time can be moved while a look is in flight. The last tests cover the value
 * held in the state container and a real child process found in the system process table.
 */
#include "app/steam/local/RunningGameDetection.h"
#include "app/steam/local/RunningGameHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "tests/support/FakeProcessList.h"
#include "engine/state/Container.h"
#include "tests/app/steam/local/SteamHomeFixture.h"
#include "tests/support/Await.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <condition_variable>
#include <iostream>
#include <mutex>

using namespace kestrovin;
using namespace std::chrono_literals;
using kestrovin::test::await;
using kestrovin::test::spinUntil;

namespace {

InstalledGame game(qint64 appId, std::optional<QString> installDir)
{
    return InstalledGame{appId, QStringLiteral("Game %1").arg(appId), std::move(installDir), std::nullopt};
}

// A process table whose looks wait until the test lets them finish, so a test can
// move virtual time while a look is in flight.
class GatedProcessList final : public ProcessList {
public:
    // Counts and signals entry before blocking, so a test spinning on entered() knows a look has
    // started; the look then waits until open() and returns an empty path list.
    QStringList listProcessPaths() const override
    {
        std::unique_lock lock(m_mutex);
        ++m_entered;
        m_changed.notify_all();
        // The predicate guards against spurious wakeups; after open(), every later look returns at
        // once.
        m_changed.wait(lock, [&] { return m_open; });
        return m_paths;
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int entered() const
    {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    // Mutable because it is counted inside the const override.
    mutable int m_entered = 0;
    bool m_open = false;
    QStringList m_paths;
};

const QString library = QStringLiteral("/Volumes/Games/SteamLibrary");

// e.g. exe("Portal 2") gives "/Volumes/Games/SteamLibrary/steamapps/common/Portal 2/game.bin".
QString exe(const QString& installDir, const QString& file = QStringLiteral("game.bin"))
{
    return library + QStringLiteral("/steamapps/common/") + installDir + QLatin1Char('/') + file;
}

// A Steam folder with two installed games and a poll over a fake process table, on
// virtual time.
class RunningGameTest : public kestrovin::test::SteamHomeFixture {
protected:
    void SetUp() override
    {
        SteamHomeFixture::SetUp();
        // Apps 440 and 570 get install folders "Team Fortress 2" and "dota 2 beta", the folders
        // the exe() paths in the tests name.
        steam->writeAppManifest(steam->steamDir(), 440, "Team Fortress 2", "Team Fortress 2");
        steam->writeAppManifest(steam->steamDir(), 570, "Dota 2", "dota 2 beta");
    }
    void TearDown() override
    {
        // Stopped before the fixture tears down the Steam home the poll reads.
        if (poll)
            poll->stop();
        SteamHomeFixture::TearDown();
    }

    void startPoll()
    {
        // Records each value with the virtual time it arrived; startPoll returns only after the
        // first value, which the tests expect at 0ms.
        poll = pollRunningGame(reader, state, processes, [this](std::optional<int> value) {
            heard << value;
            heardAtMs << clock.monotonicMs();
        });
        ASSERT_TRUE(spinUntil([&] { return heard.size() == 1; }));
    }
    int looksStarted() const { return processes->lookCount(); }
    // Moves virtual time on by `by`, which must start one look, and lets that look finish.
    void lookAfter(std::chrono::milliseconds by)
    {
        // lookAfter asserts exactly one more value, so a step that starts no look, or two, fails
        // the test.
        const qsizetype before = heard.size();
        clock.advance(by);
        ASSERT_TRUE(spinUntil([&] { return heard.size() == before + 1; }));
    }
    QStringList debugLines() const { return log->messages(LogLevel::debug); }

    VirtualClock clock;
    // Declared after clock so it is built after the clock it installs and removed before it.
    ClockOverride clockOverride{clock};
    std::shared_ptr<SteamInstallationReader> reader = std::make_shared<SteamInstallationReader>();
    std::shared_ptr<RunningGamePollState> state = std::make_shared<RunningGamePollState>();
    std::shared_ptr<FakeProcessList> processes = std::make_shared<FakeProcessList>();
    std::shared_ptr<RunningGamePoll> poll;
    QList<std::optional<int>> heard;
    QList<qint64> heardAtMs;
};

} // namespace

TEST(RunningGameMatch, FindsTheGameWhoseInstallFolderHoldsAnExecutable)
{
    // 620 and 621 share a folder name that differs only in letter case; 700 has no folder and 701
    // an empty one; 5'000'000'000 does not fit an int.
    const QList<InstalledGame> games{game(440, QStringLiteral("Team Fortress 2")), game(570, QStringLiteral("dota 2 beta")),
                                     game(620, QStringLiteral("Portal 2")), game(621, QStringLiteral("portal 2")),
                                     game(700, std::nullopt), game(701, QString()),
                                     game(5'000'000'000, QStringLiteral("Huge"))};
    struct Row {
        const char* what;
        QStringList paths;
        std::optional<int> appId;
    };
    // Expected rules: case and slash style are ignored; the path must lie below the folder, not be
    // the folder itself; the whole folder name must match, so a longer name starting alike fails.
    // The first matching path wins, and for a shared folder name the first game listed wins. An id
    // beyond int range matches nothing.
    const QList<Row> rows{
        {"nothing runs", {}, std::nullopt},
        {"a game's executable", {"/bin/zsh", exe("Team Fortress 2", "hl2_osx")}, 440},
        {"deep inside its folder", {exe("dota 2 beta", "game/bin/osx64/dota2")}, 570},
        {"letter case ignored on both sides", {"/VOLUMES/x/STEAMAPPS/COMMON/TEAM FORTRESS 2/HL2"}, 440},
        {"backslashes count as slashes", {"C:\\Steam\\steamapps\\common\\dota 2 beta\\dota2.exe"}, 570},
        {"directly inside common", {library + "/steamapps/common/Team Fortress 2"}, std::nullopt},
        {"a folder of no installed game", {exe("Half-Life", "hl")}, std::nullopt},
        {"a name that only starts alike", {exe("Team Fortress 2 Beta", "hl2")}, std::nullopt},
        {"two games: the first listed wins", {exe("dota 2 beta"), exe("Team Fortress 2")}, 570},
        {"a shared folder name keeps the first game", {exe("PORTAL 2")}, 620},
        {"an app id beyond 32 bits names no game", {exe("Huge")}, std::nullopt},
        {"a path decoded with replacement characters", {QStringLiteral("/Applications/\uFFFD.app/x"), exe("Portal 2")}, 620},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(matchRunningAppId(row.paths, games), row.appId);
    }
    // A game without an install folder never matches, even when the path names some folder.
    EXPECT_EQ(matchRunningAppId({exe("Portal 2")}, {game(700, std::nullopt)}), std::nullopt);
}

// Trace: after 440, one empty look still gives 440 with misses 1, and a second gives none with
// misses 0. A seen id resets misses, and a new id replaces the old one at once.
TEST(RunningGameSmoothing, OneMissedLookKeepsTheGameAndTheSecondEndsIt)
{
    struct Step {
        std::optional<int> raw;
        std::optional<int> value;
        int misses;
    };
    const QList<Step> steps{
        {std::nullopt, std::nullopt, 0}, {440, 440, 0},           {std::nullopt, 440, 1},
        {440, 440, 0},                   {std::nullopt, 440, 1},  {std::nullopt, std::nullopt, 0},
        {std::nullopt, std::nullopt, 0}, {570, 570, 0},           {440, 440, 0},
        {std::nullopt, 440, 1},          {570, 570, 0},
    };
    RunningGamePollState state;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(applyMissTolerance(state, steps[i].raw), steps[i].value);
        EXPECT_EQ(state.misses, steps[i].misses);
    }
}

TEST_F(RunningGameTest, LooksEveryFourSecondsAndFollowsAGameStartedSwitchedAndStopped)
{
    startPoll();
    processes->setPaths({"/usr/bin/login", exe("Team Fortress 2")});
    // At 3999ms only the look made at start has run; the next falls due at 4000ms.
    clock.advance(3999ms);
    EXPECT_EQ(looksStarted(), 1);
    lookAfter(1ms);
    processes->setPaths({exe("dota 2 beta")});
    lookAfter(4s);
    processes->setPaths({});
    for (int look = 0; look < 3; ++look)
        lookAfter(4s);
    EXPECT_EQ(looksStarted(), 6);

    // One empty look at 12000 keeps 570; the second at 16000 clears it.
    EXPECT_EQ(heard, (QList<std::optional<int>>{std::nullopt, 440, 570, 570, std::nullopt, std::nullopt}));
    EXPECT_EQ(heardAtMs, (QList<qint64>{0, 4000, 8000, 12000, 16000, 20000}));

    // One line per change of the value or of the raw look; the first look always writes one.
    const QRegularExpression line(QStringLiteral(R"(^\[steam\] \d\d:\d\d:\d\d\.\d\d\d running: (.*)$)"));
    // Five lines for six looks: the look at 20000 changes neither the value nor the raw result, so
    // it writes none.
    QStringList changes;
    for (const QString& text : debugLines()) {
        const auto match = line.match(text);
        ASSERT_TRUE(match.hasMatch()) << text.toStdString();
        changes << match.captured(1);
    }
    EXPECT_EQ(changes, (QStringList{"null → null (raw=null, tick=0ms)", "null → 440 (raw=440, tick=0ms)",
                                    "440 → 570 (raw=570, tick=0ms)", "570 → 570 (raw=null, tick=0ms)",
                                    "570 → null (raw=null, tick=0ms)"}));
    // The first line's clock time is the virtual clock's start, formatted in local time.
    const QString firstTime = QDateTime::fromMSecsSinceEpoch(VirtualClock::defaultStartMs).toString("HH:mm:ss.zzz");
    EXPECT_TRUE(debugLines().value(0).startsWith(QStringLiteral("[steam] ") + firstTime + QStringLiteral(" running:")));
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(RunningGameTest, ASlowLookIsLoggedAndTheNextWaitsForIt)
{
    auto gated = std::make_shared<GatedProcessList>();
    QList<std::optional<int>> values;
    poll = pollRunningGame(reader, state, gated, [&](std::optional<int> value) { values << value; });
    ASSERT_TRUE(spinUntil([&] { return gated->entered() == 1; }));

    // The first look is blocked, and 10s of virtual time starts no second one.
    clock.advance(10s); // the look is still in flight: no second one starts
    EXPECT_EQ(gated->entered(), 1);
    gated->open();
    ASSERT_TRUE(spinUntil([&] { return values.size() == 1; }));
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("[steam] running-game poll took 10000ms")});
    // The slow look logs a warning with its 10000ms and reports the same tick in its debug line.
    EXPECT_TRUE(debugLines().value(0).endsWith(QStringLiteral("running: null → null (raw=null, tick=10000ms)")));

    // The next look is timed from the end of the slow one: 3999ms later nothing starts, and 1ms
    // after that a look starts.
    clock.advance(3999ms);
    EXPECT_EQ(gated->entered(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return values.size() == 2; }));
    EXPECT_EQ(gated->entered(), 2);
    poll->stop();
}

TEST_F(RunningGameTest, AFailedListingCountsAsAMissAfterAWarning)
{
    processes->setPaths({exe("Team Fortress 2")});
    startPoll();
    // Each failed listing warns and counts as a miss: 440 holds once, then clears, giving two
    // warnings.
    processes->setFailure(QStringLiteral("proc_listallpids failed"));
    lookAfter(4s);
    lookAfter(4s);
    EXPECT_EQ(heard, (QList<std::optional<int>>{440, 440, std::nullopt}));
    EXPECT_EQ(warnings(), QStringList(2, QStringLiteral("[steam] runningAppIdAsync process scan failed: proc_listallpids failed")));
}

TEST_F(RunningGameTest, WithoutInstalledGamesNoProcessIsListed)
{
    // With steamapps removed there are no installed games, so looks end with none and never list
    // processes (lookCount 0).
    QDir(steam->steamDir() + QStringLiteral("/steamapps")).removeRecursively();
    steam->makeSteamDir();
    processes->setPaths({exe("Team Fortress 2")});
    startPoll();
    lookAfter(4s);
    EXPECT_EQ(heard, (QList<std::optional<int>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(looksStarted(), 0);
}

TEST_F(RunningGameTest, AStoppedPollLooksNoMore)
{
    startPoll();
    poll->stop();
    clock.advance(20s);
    EXPECT_EQ(looksStarted(), 1);
    // No pending timer after stop, so no look can be scheduled later.
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST_F(RunningGameTest, TheHolderPassesOnlyChangesAndANewStreamKeepsTheSmoothing)
{
    // The container's providers are overridden to hand out the fixture's reader and fake process
    // list.
    Container container(Overrides()
                            .add(steamInstallationProvider, ValueProvider<std::shared_ptr<SteamInstallationReader>>(
                                                                [reader = reader](Ref) { return reader; }))
                            .add(processListProvider, ValueProvider<std::shared_ptr<const ProcessList>>(
                                                          [processes = processes](Ref) { return processes; })));
    processes->setPaths({exe("Team Fortress 2")});
    QList<std::optional<int>> passed;
    Subscription subscription = container.listen(runningAppIdProvider, [&](const AsyncValue<std::optional<int>>& v) {
        if (!v.isLoading() && v.hasValue())
            passed << v.value();
    }, true); // a fast first look can end inside the build itself
    // A look has ended once the wait for the next one is scheduled.
    const auto looksDone = [&](int looks) {
        // Needs both the look count and one pending timer, the wait for the next look.
        return spinUntil([&] { return processes->lookCount() == looks && clock.pendingTimerCount() == 1; });
    };
    ASSERT_TRUE(looksDone(1));
    for (int look = 2; look <= 10; ++look) {
        clock.advance(4s);
        ASSERT_TRUE(looksDone(look));
    }
    // Ten looks all seeing 440 pass one value, since only changes are passed on.
    EXPECT_EQ(passed, QList<std::optional<int>>{440});

    // A new stream on the same smoothing state: the game missed once is still running.
    processes->setPaths({});
    // Invalidating starts a new stream on the same smoothing state. Its first look is empty, but
    // after the earlier 440 that is one miss, so it still gives 440, which is passed as the new
    // stream's first value; the next look clears it.
    container.invalidate(runningAppIdProvider);
    ASSERT_TRUE(looksDone(11));
    EXPECT_EQ(container.read(runningAppIdProvider).value(), 440);
    clock.advance(4s);
    ASSERT_TRUE(spinUntil([&] { return container.read(runningAppIdProvider).value() == std::nullopt; }));
    EXPECT_EQ(passed, (QList<std::optional<int>>{440, 440, std::nullopt}));
    subscription.close();
}

TEST_F(RunningGameTest, FindsARealChildProcessInAGameFolder)
{
    const QString sleepProgram = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleepProgram.isEmpty());
    const QString gameFolder = steam->steamDir() + QStringLiteral("/steamapps/common/Team Fortress 2/bin");
    ASSERT_TRUE(QDir().mkpath(gameFolder));
    // canonicalFilePath returns empty for a missing path, hence the mkpath first; it resolves
    // links in the temporary Steam folder.
    const QString executable = QFileInfo(gameFolder).canonicalFilePath() + QStringLiteral("/hl2_linux");
    ASSERT_TRUE(QFile::copy(sleepProgram, executable));
    ASSERT_TRUE(QFile::setPermissions(executable, QFile::permissions(executable) | QFile::ExeOwner));
    const auto system = ProcessList::system();

    EXPECT_EQ(await(detectRunningAppId(reader, system)), std::nullopt);
    QProcess child;
    // The 30-second sleep keeps the child alive through the look; it is killed afterwards, and the
    // next look gives none again.
    child.start(executable, {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());

    QElapsedTimer stopwatch;
    stopwatch.start();
    const std::optional<int> found = await(detectRunningAppId(reader, system));
    const qint64 lookMs = stopwatch.elapsed();
    EXPECT_EQ(found, 440);
    // One look over this machine's real process table (installed games already memoised).
    std::cout << "[ info ] one running-game look over " << system->listProcessPaths().size() << " processes took "
              << lookMs << " ms" << std::endl;

    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(await(detectRunningAppId(reader, system)), std::nullopt);
}
