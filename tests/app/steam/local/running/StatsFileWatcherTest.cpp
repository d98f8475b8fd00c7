/*
 * Checks how StatsFileWatcher turns folder-watch events for a stats folder into app ids. It covers
 * which file names count, how bursts merge under a debounce and a maximum wait, and how a lost
 * watch is re-attached on a growing back-off. It also covers how a missing, unreadable or vanished
 * folder is waited for from the nearest folder above it. Most cases run a FakeFolderWatchOpener on
 * a VirtualClock: they send events at set milliseconds, then compare each emission's time and id
 * and the log lines. The rest use the platform's own watch on real folders, on the system clock or
 * on the virtual clock with drained events.
 */
#include "app/steam/local/StatsFileWatcher.h"
#include "app/steam/local/StatsWatchHolders.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "tests/support/FakeFolderWatchOpener.h"
#include "engine/state/Container.h"
#include "tests/app/steam/local/SteamHomeFixture.h"
#include "tests/support/Await.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/OtherUserChild.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace kestrovin;
using namespace std::chrono_literals;
using kestrovin::test::spinUntil;

namespace {

// Builds the name of one account's stats file for one game, the only kind of name the watcher
// turns into an app id; for example 101 and 440 give "UserGameStats_101_440.bin".
QString statsFile(int accountId, int appId)
{
    return QStringLiteral("UserGameStats_%1_%2.bin").arg(accountId).arg(appId);
}

// One id the watcher emitted, stamped with the virtual clock's monotonic milliseconds at the
// moment the listener heard it.
struct Emission {
    qint64 atMs;
    int appId;
    // The defaulted equality lets EXPECT_EQ compare whole vectors of emissions, both time and id.
    friend bool operator==(const Emission&, const Emission&) = default;
    // Lets GoogleTest print a mismatch readably; for example appId 440 at 600 ms prints as
    // "440@600ms".
    friend std::ostream& operator<<(std::ostream& out, const Emission& e)
    {
        return out << e.appId << "@" << e.atMs << "ms";
    }
};

// A watcher of a fake folder on virtual time that records what it emits and when.
class StatsWatcherTest : public kestrovin::test::SteamHomeFixture {
protected:
    // Each test starts with a watcher attached to the fixture's stats folder through the fake
    // opener, so the opener has one open before the test body runs.
    void SetUp() override
    {
        SteamHomeFixture::SetUp();
        // Routes every folder watch the watcher opens through the fake opener, so tests drive
        // events and failures by hand.
        settings.watch = opener.opener();
        // The watch is a fake; the folder is real, since the watcher looks for it first.
        QDir().mkpath(steam->statsDir());
        // The watcher is built only after the settings point at the fake opener and the folder
        // exists.
        watcher = std::make_unique<StatsFileWatcher>(steam->statsDir(), settings);
        // Every id heard is stamped with virtual time, which is what the expected emission tables
        // are written against.
        watcher->streamChanges([this](int appId) { emitted.push_back({clock.monotonicMs(), appId}); });
    }
    void TearDown() override
    {
        // The watcher and its timers and watches go before the fixture's own teardown runs.
        watcher.reset();
        SteamHomeFixture::TearDown();
    }

    // Moves virtual time to an absolute point by advancing the difference; from 100 ms to 600 ms
    // it advances 500 ms, firing any timer due on the way.
    void advanceTo(qint64 ms) { clock.advance(std::chrono::milliseconds(ms - clock.monotonicMs())); }
    void send(const QString& name)
    {
        // ASSERT_NE ends only this helper on failure, so a missing watch is reported here before
        // the dereference below.
        ASSERT_NE(opener.current(), nullptr);
        opener.current()->sendChange(name);
    }
    QStringList errors() const { return log->messages(LogLevel::error); }
    // Builds the warning logged when a watch is lost, with the reason and the back-off wait in
    // milliseconds, matching the watcher's text exactly.
    QString lostWarning(const QString& reason, int waitMs) const
    {
        return QStringLiteral("[steam] stats watch lost (%1) — re-attaching in %2ms").arg(reason).arg(waitMs);
    }
    // The warning for a folder that went away; tests expect it once per departure rather than the
    // lost-watch warning.
    static QString goneWarning(const QString& folder)
    {
        return QStringLiteral("[steam] stats folder %1 was moved or deleted — live updates are off until it is back").arg(folder);
    }
    // The info line expected after each re-attach that follows a loss.
    static QString watchedAgainLine(const QString& folder)
    {
        return QStringLiteral("[steam] stats folder %1 is watched again — live updates are on again").arg(folder);
    }
    // Collects the "watched again" info lines, so tests can count re-attaches without matching
    // folder paths.
    QStringList watchedAgainLines() const
    {
        return log->messages(LogLevel::info).filter(QStringLiteral("live updates are on again"));
    }
    // Lets a real watch's events in, then moves virtual time on by `ms`, letting its
    // events in at every step: a real folder watch on the virtual clock's timers.
    void advanceWithRealEvents(qint64 ms)
    {
        // Events already queued by the real watch are let in before time moves, so nothing is
        // counted as late.
        kestrovin::test::drainEvents();
        // Time moves in steps of at most 100 ms with events drained after each; for 250 ms the
        // steps are 100, 100 and 50.
        for (qint64 passed = 0; passed < ms; passed += 100) {
            clock.advance(std::chrono::milliseconds(std::min<qint64>(100, ms - passed)));
            kestrovin::test::drainEvents();
        }
    }

    // The platform's own watch, with short waits for the system clock.
    static StatsWatchSettings realWatchSettings(Clock::Duration initialBackoff, Clock::Duration maxBackoff)
    {
        // Leaves the opener unset, so the watcher uses the platform's watch, while the short
        // debounce and maximum wait keep real-time tests brief.
        StatsWatchSettings real;
        real.debounce = 20ms;
        real.maxWait = 100ms;
        real.initialBackoff = initialBackoff;
        real.maxBackoff = maxBackoff;
        return real;
    }

    // The clock is declared before the override that refers to it, and members are built in
    // declaration order.
    VirtualClock clock;
    ClockOverride clockOverride{clock};
    FakeFolderWatchOpener opener;
    StatsWatchSettings settings;
    // Declared after the clock and the opener, so on destruction it goes before both.
    std::unique_ptr<StatsFileWatcher> watcher;
    std::vector<Emission> emitted;
};

} // namespace

// Only exact names of the form UserGameStats_<account>_<app>.bin give an id, for any account.
TEST(StatsFileName, OnlyUserStatsFilesOfAnyAccountGiveAnAppId)
{
    struct Row {
        QString name;
        std::optional<int> appId;
    };
    // The rejected rows cover a schema file, a .tmp suffix, a leading prefix, an empty account, an
    // app id too large for an int, lower case and an empty name.
    for (const Row& row : {Row{"UserGameStats_101_440.bin", 440}, Row{"UserGameStats_999999_730.bin", 730},
                           Row{"UserGameStatsSchema_440.bin", std::nullopt}, Row{"UserGameStats_101_440.bin.tmp", std::nullopt},
                           Row{"xUserGameStats_101_440.bin", std::nullopt}, Row{"UserGameStats__440.bin", std::nullopt},
                           Row{"UserGameStats_101_99999999999.bin", std::nullopt}, Row{"usergamestats_101_440.bin", std::nullopt},
                           Row{"", std::nullopt}}) {
        // Names the failing row in the output, since all rows run in one loop.
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(StatsFileWatcher::appIdFromStatsFileName(row.name), row.appId);
    }
}

// Times are relative to each row's start and follow the default 400 ms debounce and 2 s maximum
// wait.
TEST_F(StatsWatcherTest, MergesBurstsOfEventsIntoOneEmissionPerGame)
{
    struct Event {
        qint64 atMs;
        QString name;
    };
    struct Row {
        const char* what;
        std::vector<Event> events;
        std::vector<Emission> emitted;
    };
    // Events every 300 ms from 0 to 4800 ms never leave a 400 ms pause. The maximum wait flushes
    // at 2000 ms, the next event at 2100 ms flushes again at 4100 ms, and the last event at 4800
    // ms flushes at 5200 ms.
    std::vector<Event> steady;
    for (qint64 at = 0; at <= 4800; at += 300)
        steady.push_back({at, statsFile(101, 440)});
    // Three events at 0, 100 and 200 ms flush at 600 ms, 400 ms after the last one. A lone event
    // at 0 flushes at 400 ms, and after a flush a new event starts fresh timers, so an event at
    // 1000 ms flushes at 1400 ms.
    const std::vector<Row> rows{
        {"three events 100 ms apart", {{0, statsFile(101, 440)}, {100, statsFile(101, 440)}, {200, statsFile(101, 440)}},
         {{600, 440}}},
        {"a burst that never pauses: by the 2 s limit, then after the last", steady, {{2000, 440}, {4100, 440}, {5200, 440}}},
        {"two games in the order of their first event",
         {{0, statsFile(101, 730)}, {100, statsFile(101, 440)}, {200, statsFile(101, 730)}}, {{600, 730}, {600, 440}}},
        {"another account's file counts", {{0, statsFile(202, 440)}}, {{400, 440}}},
        {"schema files and other names count for nothing",
         {{0, "UserGameStatsSchema_440.bin"}, {100, "UserGameStats_101_440.bin.tmp"}, {200, "notes.txt"}}, {}},
        {"a flush stops both timers", {{0, statsFile(101, 440)}, {1000, statsFile(101, 440)}}, {{400, 440}, {1400, 440}}},
    };
    // All rows share one watcher and one clock, so each row starts from the clock's current time
    // and clears what was heard before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        emitted.clear();
        const qint64 start = clock.monotonicMs();
        for (const Event& event : row.events) {
            advanceTo(start + event.atMs);
            send(event.name);
        }
        // Twenty seconds past the row's start is well past any debounce or maximum wait, so every
        // pending id has been flushed.
        advanceTo(start + 20'000);
        std::vector<Emission> relative;
        for (const Emission& e : emitted)
            relative.push_back({e.atMs - start, e.appId});
        EXPECT_EQ(relative, row.emitted);
        // No timer may be left behind after a flush, or the next row would see a stray emission.
        EXPECT_EQ(clock.pendingTimerCount(), 0);
    }
    EXPECT_TRUE(warnings().isEmpty());
}

// The back-off starts at 1 s and grows fourfold, 1, 4, 16 s, up to a 60 s ceiling. Only a
// stats-file event resets it.
TEST_F(StatsWatcherTest, ALostWatchIsAttachedAgainAfterAGrowingBackOff)
{
    // The fixture's watcher has opened once already.
    ASSERT_EQ(opener.openCount(), 1);
    opener.current()->sendEnd();
    EXPECT_FALSE(watcher->isWatching());
    // At 999 ms the re-attach is still pending; the full second triggers the second open.
    clock.advance(999ms);
    EXPECT_EQ(opener.openCount(), 1);
    clock.advance(1ms);
    ASSERT_EQ(opener.openCount(), 2);
    EXPECT_TRUE(watcher->isWatching());

    opener.current()->sendFailure(QStringLiteral("the event queue overflowed"));
    opener.failNextOpens({QStringLiteral("no such folder")});
    // The third loss comes from the failed open itself, 4 s into waiting, so its back-off is 16 s
    // and the "keeps failing" error is logged once.
    clock.advance(4s); // the open fails at once: the third loss
    EXPECT_EQ(opener.openCount(), 3);
    EXPECT_TRUE(watcher->isReattachScheduled());
    EXPECT_EQ(errors(), QStringList{QStringLiteral("[steam] stats watch keeps failing — live updates are on the timer only")});

    // A successful re-attach leaves the back-off where it was, so the next loss waits the ceiling
    // of 60 s.
    clock.advance(16s); // attached again; that alone does not reset the back-off
    ASSERT_EQ(opener.openCount(), 4);
    send(QStringLiteral("UserGameStatsSchema_440.bin")); // not a stats event: no reset either
    opener.current()->sendEnd();
    clock.advance(60s);
    ASSERT_EQ(opener.openCount(), 5);

    // A stats event on the new watch resets the back-off, so the loss that follows waits only 1 s
    // again.
    send(statsFile(101, 440)); // a stats event resets it
    opener.current()->sendEnd();
    EXPECT_EQ(warnings(), (QStringList{lostWarning("watch closed", 1000),
                                       lostWarning("watch error: the event queue overflowed", 4000),
                                       lostWarning("watch() failed: no such folder", 16000),
                                       lostWarning("watch closed", 60000), lostWarning("watch closed", 1000)}));
    EXPECT_EQ(errors().size(), 1);

    // Events keep flowing while the watch is re-attached.
    clock.advance(1s);
    // The id was sent 1000 ms before now and is flushed 400 ms after it, 600 ms ago, even though
    // the watch was lost in between.
    EXPECT_EQ(emitted, (std::vector<Emission>{{clock.monotonicMs() - 600, 440}}));
}

// The error is logged on the third loss of a climb. After 1, 4, 16 and 60 s it appears once; a
// reset and three more losses bring the second.
TEST_F(StatsWatcherTest, TheErrorComesAgainOnlyAfterAResetAndAnotherClimb)
{
    const auto loseAndWait = [&](std::chrono::milliseconds wait) {
        opener.current()->sendEnd();
        clock.advance(wait);
    };
    for (auto wait : {1s, 4s, 16s, 60s})
        loseAndWait(wait);
    EXPECT_EQ(errors().size(), 1);
    // A stats event resets the back-off so a new climb can start.
    send(statsFile(101, 440));
    for (auto wait : {1s, 4s, 16s})
        loseAndWait(wait);
    EXPECT_EQ(errors().size(), 2);
}

// A second loss reported while a re-attach is already scheduled neither adds a warning nor
// shortens or lengthens the wait.
TEST_F(StatsWatcherTest, ALossWhileWaitingToReattachLogsNothingMore)
{
    FakeFolderWatch* lost = opener.current();
    lost->sendFailure(QStringLiteral("boom"));
    // Called directly, as a second loss arriving on top of the failure reported just before.
    watcher->handleWatchLost(QStringLiteral("watch closed"));
    EXPECT_EQ(warnings(), QStringList{lostWarning("watch error: boom", 1000)});
    // The old watch is cancelled: it reports nothing more.
    EXPECT_TRUE(opener.watches().value(0).isNull());
    // Exactly one re-attach follows, after the first back-off step.
    clock.advance(1s);
    EXPECT_EQ(opener.openCount(), 2);
}

// Stopping drops the id waiting for its debounce and every timer, and a later loss is ignored.
TEST_F(StatsWatcherTest, CancellingDropsPendingIdsAndEveryTimer)
{
    send(statsFile(101, 440));
    watcher->stopWatching();
    EXPECT_FALSE(watcher->isWatching());
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    clock.advance(5s);
    EXPECT_TRUE(emitted.empty());

    // A loss after cancelling schedules nothing.
    watcher->handleWatchLost(QStringLiteral("watch closed"));
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    EXPECT_TRUE(warnings().isEmpty());
}

// The listener destroys the watcher while hearing the first of two ids due in the same flush. The
// test expects only 440, and no crash from the second.
TEST_F(StatsWatcherTest, AListenerMayCancelWhileItHearsAnId)
{
    std::vector<int> heard;
    // A fresh watcher replaces the fixture's so that its own listener captures the unique_ptr it
    // resets.
    watcher = std::make_unique<StatsFileWatcher>(steam->statsDir(), settings);
    watcher->streamChanges([&](int appId) {
        heard.push_back(appId);
        watcher.reset();
    });
    // 440 is sent first, so it is delivered first.
    send(statsFile(101, 440));
    send(statsFile(101, 730));
    clock.advance(1s);
    EXPECT_EQ(heard, std::vector<int>{440});
}

// openStatsChangeStream returns no stream without a Steam folder, but returns one for the stats
// path once the Steam folder exists, even with no stats folder yet.
TEST_F(StatsWatcherTest, TheStreamNeedsASteamFolderButNotYetAStatsFolder)
{
    watcher.reset();
    QDir(steam->steamDir()).removeRecursively();
    const auto streamFor = [&] {
        StatsWatchSettings withInstallation = settings;
        // A SteamInstallationReader in the settings is how the stream finds the Steam folder.
        withInstallation.installation = std::make_shared<SteamInstallationReader>();
        return openStatsChangeStream(withInstallation);
    };
    EXPECT_EQ(streamFor(), nullptr); // no Steam folder
    steam->makeSteamDir();
    const auto stream = streamFor(); // its stats folder may come later
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->directory(), steam->statsDir());
    // Only the first call, with no Steam folder, warns; the second succeeds without a warning.
    EXPECT_EQ(warnings().size(), 1); // the missing Steam folder, once
}

// A stats folder absent at start is logged once, as info when missing and as a warning when
// unreadable. It is looked for on the back-off, without lost-watch warnings, and its files count
// when it comes.
TEST_F(StatsWatcherTest, AStatsFolderThatIsNotThereAtTheStartIsLookedForOnTheBackOffAndItsStatsFilesCountWhenItComes)
{
    // The fixture's watcher is dropped so that only the Container's watcher opens the folder.
    watcher.reset();
    const QString folder = steam->statsDir();
    struct Row {
        const char* what;
        std::function<void()> spoil;
        QString said; // once, when the stream starts
        LogLevel level;
    };
    const Row rows[] = {
        {"missing", [&] { QDir(folder).removeRecursively(); },
         folder + QStringLiteral(" is missing — live updates are off until it comes"), LogLevel::info},
        {"a link loop",
         [&] {
             QDir(folder).removeRecursively();
             // Replaces the folder with a link to itself, so resolving it fails with "Too many
             // levels of symbolic links".
             QFile::link(folder, folder);
         },
         folder + QStringLiteral(" cannot be read (Too many levels of symbolic links) — live updates are off until it comes"),
         LogLevel::warning},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.spoil();
        log->clear();
        StatsWatchSettings holderSettings = settings;
        holderSettings.installation = std::make_shared<SteamInstallationReader>();
        // The settings provider is overridden so the Container's stats change provider builds its
        // watcher on the fake opener and the virtual clock.
        Container container(Overrides().add(statsWatchSettingsProvider, ValueProvider<StatsWatchSettings>([holderSettings](Ref) {
                                                return holderSettings;
                                            })));
        std::vector<Emission> heard;
        Subscription subscription = container.listen(statsFileChangesProvider, [&](const AsyncValue<int>& value) {
            // Loading states carry no id; only delivered values are recorded.
            if (!value.isLoading())
                heard.push_back({clock.monotonicMs(), value.value()});
        });
        // Opens are counted per folder and relative to this row, since earlier rows and the
        // fixture opened the same path.
        const qsizetype opensBefore = opener.openedFolders().count(folder);
        const qint64 start = clock.monotonicMs();
        // The startup message is read right after listening begins, once per row since the log was
        // cleared.
        EXPECT_EQ(log->messages(row.level), QStringList{QStringLiteral("[steam] stats folder ") + row.said});

        // Looked for after 1, 5, 21 and 81 s; restored between the third and the fourth
        // look, with a game's stats file in it.
        advanceTo(start + 30'000);
        // Removes the self-link left by the link-loop row; in the missing row nothing is there to
        // remove.
        QFile::remove(folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        steam->writeSchema(440, {{"1", "0", "ACH_A", "A", std::nullopt, false, "a"}});
        steam->writeUserStats(101, 440, {{"1", "0", 1000}});
        // One millisecond before the fourth look, nothing has opened and nothing has been heard.
        advanceTo(start + 80'999);
        EXPECT_EQ(opener.openedFolders().count(folder), opensBefore);
        EXPECT_TRUE(heard.empty());
        advanceTo(start + 81'000);
        ASSERT_EQ(opener.openedFolders().count(folder), opensBefore + 1);
        advanceTo(start + 82'000);
        // The fourth look, at 81,000 ms, finds the stats file written while the folder was absent
        // and emits it after the 400 ms debounce.
        EXPECT_EQ(heard, (std::vector<Emission>{{start + 81'400, 440}}));
        EXPECT_EQ(log->messages(LogLevel::info).filter(QStringLiteral("stats folder")).constLast(),
                  QStringLiteral("[steam] stats folder %1 is there now — live updates are on").arg(folder));
        EXPECT_TRUE(log->messages(LogLevel::error).isEmpty());

        // From here on it is watched as usual, and a loss starts the back-off afresh.
        opener.current()->sendEnd();
        EXPECT_EQ(warnings().constLast(), lostWarning("watch closed", 1000));
        // The link-loop row also warned at startup, so it ends with two warnings. The missing row
        // logged its startup message as info, so it has only the lost-watch warning.
        EXPECT_EQ(warnings().size(), row.level == LogLevel::warning ? 2 : 1) << "the waits before were quiet";
        subscription.close();
    }
}

// Opens refused with EACCES or EPERM mean the folder cannot be read yet. It is waited for quietly
// with one warning. ENOSPC means the watch itself fails, so it climbs the lost-watch back-off and
// logs the error.
TEST_F(StatsWatcherTest, AFolderThatCannotBeReadUntilItsFirstWatchIsWaitedForQuietlyAndWatchedWhenItCanBe)
{
    watcher.reset();
    const QString folder = steam->statsDir();
    struct Row {
        const char* what;
        // The errno the fake opener reports for each open of the folder while refusing it.
        int refusal; // the error of each open of the folder while it is refused
        QStringList warned; // until it can be watched, five minutes on
        int errors;
    };
    const QString waiting = QStringLiteral("[steam] stats folder %1 cannot be read (%2) — live updates are off until it comes");
    // The reason text expected for the ENOSPC row, as the watcher formats a failed watch() call.
    const QString noSpace = QStringLiteral("watch() failed: cannot watch %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    const Row rows[] = {
        {"not readable by this user", EACCES, {waiting.arg(folder, QString::fromLocal8Bit(std::strerror(EACCES)))}, 0},
        {"not permitted", EPERM, {waiting.arg(folder, QString::fromLocal8Bit(std::strerror(EPERM)))}, 0},
        {"a failing watch (no watches left) is no state of the folder", ENOSPC,
         {lostWarning(noSpace, 1000), lostWarning(noSpace, 4000), lostWarning(noSpace, 16000),
          lostWarning(noSpace, 60000), lostWarning(noSpace, 60000), lostWarning(noSpace, 60000),
          lostWarning(noSpace, 60000), lostWarning(noSpace, 60000)},
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        log->clear();
        emitted.clear();
        // Each row starts from a fresh folder, since the refusal and the watcher belong to the
        // row.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        steam->writeUserStats(101, 440, {{"1", "0", 1000}});
        steam->writeSchema(730, {{"1", "0", "ACH_A", "A", std::nullopt, false, "a"}});
        opener.refuseOpens(folder, row.refusal);
        const qsizetype opensBefore = opener.openedFolders().count(folder);
        const qint64 start = clock.monotonicMs();
        StatsFileWatcher refused(folder, settings);
        refused.streamChanges([this](int appId) { emitted.push_back({clock.monotonicMs(), appId}); });
        advanceTo(start + 300'000);
        EXPECT_EQ(warnings(), row.warned);
        EXPECT_EQ(errors().size(), row.errors);
        // One open at once, then seven more at 1, 5, 21, 81, 141, 201 and 261 s: 1 + 7 opens
        // within 300 s.
        EXPECT_EQ(opener.openedFolders().count(folder), opensBefore + 1 + 7)
            << "at once, then after 1, 5, 21, 81, 141, 201 and 261 s";
        EXPECT_TRUE(emitted.empty());

        // It can be read now: watched at the next look, quietly, and what it holds counts.
        opener.allowOpens(folder);
        // The next look after 261 s is at 321 s, when opens are allowed again.
        advanceTo(start + 321'000);
        ASSERT_TRUE(refused.isWatching());
        advanceTo(start + 322'000);
        // A successful look adds no warning and no error in either kind of row.
        EXPECT_EQ(warnings().size(), row.warned.size());
        EXPECT_EQ(errors().size(), row.errors);
        if (row.errors == 0) {
            EXPECT_EQ(log->messages(LogLevel::info).filter(QStringLiteral("stats folder")),
                      QStringList{QStringLiteral("[steam] stats folder %1 is there now — live updates are on").arg(folder)});
            // Both ids the folder's files give are emitted together, 400 ms after the successful
            // look.
            EXPECT_EQ(emitted, (std::vector<Emission>{{start + 321'400, 440}, {start + 321'400, 730}}));
        }
        refused.stopWatching();
    }
}

// With "appcache" also gone, the nearest existing folder above is watched instead. Created entries
// on the way move the watch down, and a created or modified "stats" entry makes it try the stats
// folder at once.
TEST_F(StatsWatcherTest, AFolderThatIsNotThereIsWatchedAtOnceWhenTheFolderAboveItReportsItsWay)
{
    watcher.reset();
    const QString steamDir = steam->steamDir();
    const QString appcache = steamDir + QStringLiteral("/appcache");
    const QString folder = steam->statsDir();
    QDir(appcache).removeRecursively();
    StatsFileWatcher waiting(folder, settings);
    waiting.streamChanges([this](int appId) { emitted.push_back({clock.monotonicMs(), appId}); });
    const qint64 start = clock.monotonicMs();
    ASSERT_NE(opener.currentOf(steamDir), nullptr) << "the nearest folder above that is there";

    // Entries off the way change nothing; "appcache" moves the watch down to it.
    ASSERT_TRUE(QDir().mkpath(appcache));
    // "logs" is not on the way to the stats folder, so no watch moves.
    opener.currentOf(steamDir)->sendChange(QStringLiteral("logs"), FolderWatchEvent::Kind::created);
    EXPECT_EQ(opener.currentOf(appcache), nullptr);
    opener.currentOf(steamDir)->sendChange(QStringLiteral("appcache"), FolderWatchEvent::Kind::created);
    ASSERT_NE(opener.currentOf(appcache), nullptr);
    // Moving down closes the watch above, so only one folder on the way is watched at a time.
    EXPECT_EQ(opener.currentOf(steamDir), nullptr) << "the watch moved down";

    // The stats folder comes, but cannot be read yet; then it can (its mode changed).
    ASSERT_TRUE(QDir().mkpath(folder));
    steam->writeUserStats(101, 440, {{"1", "0", 1000}});
    opener.refuseOpens(folder, EACCES);
    advanceTo(start + 200);
    // The stats folder is reported but its open is refused, so the watcher keeps waiting on
    // "appcache".
    opener.currentOf(appcache)->sendChange(QStringLiteral("stats"), FolderWatchEvent::Kind::created);
    EXPECT_FALSE(waiting.isWatching());
    opener.allowOpens(folder);
    advanceTo(start + 300);
    // A "modified" entry, such as a change of mode, also triggers a look, and this time the open
    // succeeds.
    opener.currentOf(appcache)->sendChange(QStringLiteral("stats"), FolderWatchEvent::Kind::modified);
    ASSERT_TRUE(waiting.isWatching());
    EXPECT_FALSE(waiting.isWaitingForFolder());
    EXPECT_EQ(opener.currentOf(appcache), nullptr) << "the folder above is no longer watched";
    advanceTo(start + 1000);
    // The stats file written while waiting is emitted 400 ms after the watch was attached at 300
    // ms, at 700 ms.
    EXPECT_EQ(emitted, (std::vector<Emission>{{start + 700, 440}}));
    // Only info lines are logged: missing at start, then there now, with no warnings.
    EXPECT_EQ(log->messages(LogLevel::info),
              (QStringList{QStringLiteral("[steam] stats folder %1 is missing — live updates are off until it comes").arg(folder),
                           QStringLiteral("[steam] stats folder %1 is there now — live updates are on").arg(folder)}));
    EXPECT_TRUE(warnings().isEmpty());
    waiting.stopWatching();
}

// After a lost watch, each re-attach emits the ids of stats files changed since the lost watch was
// attached. Older files and schema files do not count.
TEST_F(StatsWatcherTest, EveryReattachCountsTheStatsFilesChangedSinceTheLostWatchWasAttached)
{
    // Written long before the watch was attached: its changes were seen, or predate it.
    const QString old = steam->writeFile(QStringLiteral("appcache/stats/") + statsFile(101, 10), "old");
    QFile oldFile(old);
    ASSERT_TRUE(oldFile.open(QIODevice::ReadWrite));
    // The modification time is set an hour back, before the watch below is attached, so this file
    // must not be emitted on re-attach.
    ASSERT_TRUE(oldFile.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    oldFile.close();
    watcher.reset();
    StatsFileWatcher live(steam->statsDir(), settings);
    live.streamChanges([this](int appId) { emitted.push_back({clock.monotonicMs(), appId}); });
    const qint64 start = clock.monotonicMs();

    // The folder is swapped: the watch ends, the first re-attach fails, and meanwhile
    // two games (of two accounts) write their stats and a schema file changes. Only the
    // stats files changed since the lost watch was attached count.
    opener.current()->sendEnd();
    // The first re-attach, at 1 s, fails, so the next comes 4 s later, at 5 s.
    opener.failNextOpens({QStringLiteral("busy")});
    advanceTo(start + 1000);
    ASSERT_FALSE(live.isWatching());
    // Written while no watch is attached, so only the re-attach scan can find them; the two
    // accounts show that any account's file counts.
    steam->writeUserStats(101, 440, {{"1", "0", 1000}});
    steam->writeUserStats(202, 730, {{"1", "0", 1000}});
    steam->writeSchema(570, {{"1", "0", "ACH_A", "A", std::nullopt, false, "a"}});
    advanceTo(start + 5000);
    ASSERT_TRUE(live.isWatching());
    advanceTo(start + 6000);
    std::vector<int> heard;
    for (const Emission& e : emitted) {
        // Both ids come from the re-attach at 5000 ms, 400 ms after it. The order between them is
        // not checked, hence the sort.
        EXPECT_EQ(e.atMs, start + 5400);
        heard.push_back(e.appId);
    }
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<int>{440, 730}));

    live.stopWatching();
}

// The Container's stream passes an id again when it equals the last one, so two writes of the same
// game give two values.
TEST_F(StatsWatcherTest, TheHolderPassesEqualIdsAgain)
{
    StatsWatchSettings holderSettings = settings;
    holderSettings.installation = std::make_shared<SteamInstallationReader>();
    Container container(Overrides().add(statsWatchSettingsProvider,
                                        ValueProvider<StatsWatchSettings>([holderSettings](Ref) { return holderSettings; })));
    QList<int> heard;
    Subscription subscription = container.listen(statsFileChangesProvider, [&](const AsyncValue<int>& value) {
        if (!value.isLoading())
            heard << value.value();
    });
    // Index 0 is the fixture's own watcher's open; index 1 is the holder's watcher on the same
    // stats folder.
    ASSERT_EQ(opener.openedFolders().value(1), steam->statsDir());
    send(statsFile(101, 440));
    clock.advance(1s);
    send(statsFile(101, 440));
    clock.advance(1s);
    EXPECT_EQ(heard, (QList<int>{440, 440}));
    subscription.close();
}

// With the platform's watch on real time, a written stats file is reported. After the folder is
// deleted and made again, it is watched again with one "gone" warning and no error.
TEST_F(StatsWatcherTest, AStatsFileWrittenInARealFolderIsReportedAndTheWatchSurvivesTheFolderBeingMadeAgain)
{
    // The platform's own watch on the system clock, with short waits.
    ClockOverride systemTime(Clock::system());
    QDir().mkpath(steam->statsDir());
    // The canonical path is used because the platform's watch reports on the resolved folder.
    const QString folder = QFileInfo(steam->statsDir()).canonicalFilePath();
    std::vector<int> heard;
    // A 20 ms first back-off and a 200 ms ceiling keep any re-attach wait short in real time.
    StatsFileWatcher live(folder, realWatchSettings(20ms, 200ms));
    live.streamChanges([&](int appId) { heard.push_back(appId); });
    ASSERT_TRUE(live.isWatching());

    steam->writeUserStats(101, 440, {{"1", "0", 1000}});
    ASSERT_TRUE(spinUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<int>{440});

    // Deleting the folder reports its files' deletions before the watch ends; the folder
    // is then waited for like a missing one, with no failing watch.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // Deleting the folder puts the watcher into waiting for it, as for a folder missing at start,
    // rather than into the lost-watch back-off.
    ASSERT_TRUE(spinUntil([&] { return live.isWaitingForFolder(); }));
    EXPECT_EQ(warnings(), QStringList{goneWarning(folder)});

    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(spinUntil([&] { return live.isWatching(); }));
    steam->writeUserStats(101, 730, {{"1", "0", 1000}});
    // Waits until 730 is heard, whatever order other events arrived in, and then checks that 440
    // was heard first.
    ASSERT_TRUE(spinUntil([&] { return !heard.empty() && heard.back() == 730; }));
    EXPECT_EQ(heard.front(), 440);
    EXPECT_EQ(warnings().size(), 1);
    EXPECT_TRUE(errors().isEmpty());
    live.stopWatching();
}

// Two nested folders are created in turn, then a stats file. The 60 s back-off is longer than the
// test, so only the watch of the folder above can lead to the stats folder.
TEST_F(StatsWatcherTest, AStatsFolderThatComesLaterIsWatchedWithinMomentsOfItsArrivalInARealFolder)
{
    // The platform's own watch on the system clock, with a back-off far longer than the
    // test: only the watch of the folder above can see it come.
    ClockOverride systemTime(Clock::system());
    watcher.reset();
    const QString appcache = steam->steamDir() + QStringLiteral("/appcache");
    QDir(appcache).removeRecursively();
    const QString folder = QFileInfo(steam->steamDir()).canonicalFilePath() + QStringLiteral("/appcache/stats");
    std::vector<int> heard;
    StatsFileWatcher waiting(folder, realWatchSettings(60s, 60s));
    waiting.streamChanges([&](int appId) { heard.push_back(appId); });
    ASSERT_TRUE(waiting.isWaitingForFolder());

    // Two folders of the way come one after the other, then a game's stats file.
    ASSERT_TRUE(QDir().mkdir(appcache));
    // Lets the first folder's arrival be handled before the second is made.
    QCoreApplication::processEvents(); // the first arrival is usually seen alone
    ASSERT_TRUE(QDir().mkdir(folder));
    steam->writeUserStats(101, 440, {{"1", "0", 1000}});
    ASSERT_TRUE(spinUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<int>{440});
    EXPECT_TRUE(waiting.isWatching());
    steam->writeUserStats(101, 730, {{"1", "0", 1000}});
    ASSERT_TRUE(spinUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard.back(), 730);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(QLatin1Char('\n')).toStdString();
    waiting.stopWatching();
}

// A game writes to a replacement folder before the watch is attached to it. The re-attach scan
// must report that write, since no later event would.
TEST_F(StatsWatcherTest, AStatsFileWrittenWhileARealWatchIsAttachedAgainIsReported)
{
    ClockOverride systemTime(Clock::system());
    watcher.reset();
    const QString folder = QFileInfo(steam->statsDir()).canonicalFilePath();
    std::vector<int> heard;
    StatsFileWatcher live(folder, realWatchSettings(200ms, 200ms));
    live.streamChanges([&](int appId) { heard.push_back(appId); });
    ASSERT_TRUE(live.isWatching());
    steam->writeUserStats(101, 440, {{"1", "0", 1000}});
    ASSERT_TRUE(spinUntil([&] { return !heard.empty(); }));

    // Swapped for a new folder that a game writes to before the watch is attached to it.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".old")));
    ASSERT_TRUE(QDir().mkdir(folder));
    steam->writeUserStats(101, 730, {{"1", "0", 1000}});
    ASSERT_TRUE(spinUntil([&] { return heard.back() == 730; })) << "only a later write would have told";
    EXPECT_TRUE(live.isWatching());
    EXPECT_EQ(warnings(), QStringList{goneWarning(folder)});
    live.stopWatching();
}

// The platform's watch runs on the virtual clock. Each row brings the folder back between back-off
// looks, so only the watch of the way, not the timer, can re-attach it within the second.
TEST_F(StatsWatcherTest, AStatsFolderGoneFromItsPathIsWatchedAgainWithinMomentsOfItsReturnInARealFolder)
{
    // The platform's own watch on the virtual clock: the folder comes back between two
    // of the back-off's looks, so only a watch of its way can see it at once.
    watcher.reset();
    const QString steamDir = QFileInfo(steam->steamDir()).canonicalFilePath();
    const QString appcache = steamDir + QStringLiteral("/appcache");
    const QString folder = appcache + QStringLiteral("/stats");
    // Path suffix of game 440's stats file, used to copy it from the renamed-away folder.
    const QString fileOf440 = QLatin1Char('/') + statsFile(101, 440);
    struct Row {
        const char* what;
        std::function<bool()> goAway;
        qint64 awayMs;
        std::function<bool()> comeBack;
    };
    // The rows move "appcache" away and rebuild the path, move the stats folder away for 20 s and
    // back, and delete "appcache" and make it again 25 s later.
    const Row rows[] = {
        {"appcache renamed away and made again, its files copied in",
         [&] { return QDir().rename(appcache, appcache + QStringLiteral(".old")); }, 0,
         [&] {
             return QDir().mkpath(folder)
                 && QFile::copy(appcache + QStringLiteral(".old/stats") + fileOf440, folder + fileOf440);
         }},
        {"the stats folder moved away for 20 s and back",
         [&] { return QDir().rename(folder, folder + QStringLiteral(".away")); }, 20'000,
         [&] { return QDir().rename(folder + QStringLiteral(".away"), folder); }},
        {"appcache deleted and made again 25 s later", [&] { return QDir(appcache).removeRecursively(); }, 25'000,
         [&] { return QDir().mkpath(folder); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Clears what earlier rows left, including the renamed-away "appcache.old".
        QDir(appcache).removeRecursively();
        QDir(appcache + QStringLiteral(".old")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        steam->writeUserStats(101, 440, {{"1", "0", 1000}});
        log->clear();
        std::vector<int> heard;
        // Default settings, so the back-off and debounce are the watcher's own, run on the virtual
        // clock.
        StatsFileWatcher live(folder, StatsWatchSettings{});
        live.streamChanges([&](int appId) { heard.push_back(appId); });
        ASSERT_TRUE(live.isWatching());

        ASSERT_TRUE(row.goAway());
        advanceWithRealEvents(row.awayMs);
        ASSERT_TRUE(row.comeBack());
        // Lets the real watch report the folder's return before the new file is written.
        kestrovin::test::drainEvents();
        steam->writeUserStats(101, 730, {{"1", "0", 1000}});
        advanceWithRealEvents(1000);

        // Other ids may come too, such as 440 from copied or re-scanned files; only 730 is
        // required.
        EXPECT_NE(std::find(heard.begin(), heard.end(), 730), heard.end()) << "within a second of its writing";
        EXPECT_TRUE(live.isWatching());
        EXPECT_EQ(warnings(), QStringList{goneWarning(folder)});
        // Exactly one "watched again" line per departure and return.
        EXPECT_EQ(watchedAgainLines(), QStringList{watchedAgainLine(folder)});
        EXPECT_TRUE(errors().isEmpty());
        live.stopWatching();
    }
}

// A folder that goes away is waited for with no lost-watch warnings or error, however long. When
// it returns, the back-off is reset to its first step.
TEST_F(StatsWatcherTest, AFolderThatWentAwayIsWaitedForQuietlyAndOnItsReturnTheBackOffStartsAgain)
{
    const QString steamDir = steam->steamDir();
    const QString appcache = steamDir + QStringLiteral("/appcache");
    const QString folder = steam->statsDir();

    // The back-off has climbed: two watches in a row broke.
    opener.current()->sendEnd();
    clock.advance(1s);
    opener.current()->sendEnd();
    clock.advance(4s);
    ASSERT_TRUE(watcher->isWatching());

    // Then the folder goes, with the folder above it: it is waited for from the nearest
    // folder above that is there, for ten minutes, with no failing watch.
    ASSERT_TRUE(QDir(appcache).removeRecursively());
    // The end cause folderGone switches the watcher to waiting for the folder from the nearest
    // existing folder above it.
    opener.current()->sendEnd(FolderWatch::EndCause::folderGone);
    EXPECT_TRUE(watcher->isWaitingForFolder());
    ASSERT_NE(opener.currentOf(steamDir), nullptr);
    clock.advance(10min);
    EXPECT_TRUE(errors().isEmpty());
    // The two lost warnings and the one "gone" warning, with nothing added during the ten minutes.
    EXPECT_EQ(warnings().size(), 3);

    // Made again: watched as soon as the folder above reports its way, what changed
    // meanwhile counts, and the next loss waits the back-off's first step.
    ASSERT_TRUE(QDir().mkpath(folder));
    steam->writeUserStats(101, 440, {{"1", "0", 1000}});
    const qint64 back = clock.monotonicMs();
    // The whole way was made again at once, so one "appcache" entry is enough to reach and attach
    // the stats folder directly.
    opener.currentOf(steamDir)->sendChange(QStringLiteral("appcache"), FolderWatchEvent::Kind::created);
    ASSERT_TRUE(watcher->isWatching());
    EXPECT_EQ(opener.currentOf(steamDir), nullptr);
    // Neither folder above is left watched once the stats folder is.
    EXPECT_EQ(opener.currentOf(appcache), nullptr);
    clock.advance(1s);
    // The file written while the folder was away is emitted 400 ms after the return.
    EXPECT_EQ(emitted, (std::vector<Emission>{{back + 400, 440}}));
    opener.current()->sendEnd();
    EXPECT_EQ(warnings(), (QStringList{lostWarning("watch closed", 1000), lostWarning("watch closed", 4000),
                                       goneWarning(folder), lostWarning("watch closed", 1000)}));
    // One "watched again" line for each of the two back-off re-attaches and one for the return.
    EXPECT_EQ(watchedAgainLines(), QStringList(3, watchedAgainLine(folder)));
    EXPECT_TRUE(errors().isEmpty());
}

// The "keeps failing" error is for a watch that breaks while the folder stays. A folder that
// leaves and returns three times resets the back-off each time and logs no error.
TEST_F(StatsWatcherTest, TheFailingWatchErrorIsForAFolderThatStaysUnwatchable)
{
    const QString folder = steam->statsDir();
    struct Row {
        const char* what;
        // Returns false when no watch of the folder above was found to report the return.
        std::function<bool()> loseIt; // each of three losses in a row; false when it could not
        int errors;
    };
    const Row rows[] = {
        {"a watch that breaks at once, the folder staying",
         [&] {
             opener.current()->sendEnd();
             return true;
         },
         1},
        {"a folder that goes and comes back each time",
         [&] {
             QDir(folder).removeRecursively();
             opener.current()->sendEnd(FolderWatch::EndCause::folderGone);
             QDir().mkpath(folder);
             // The parent of the stats folder is where the watcher waits after the folder is gone.
             FakeFolderWatch* above = opener.currentOf(QFileInfo(folder).path());
             if (above)
                 above->sendChange(QStringLiteral("stats"), FolderWatchEvent::Kind::created);
             return above != nullptr;
         },
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        log->clear();
        // A fresh watcher for each row, so each climbs its back-off from the start.
        watcher = std::make_unique<StatsFileWatcher>(folder, settings);
        watcher->streamChanges([](int) {});
        // Waits of 1, 4 and 16 s cover the back-off's first three steps; in the first row the
        // third loss logs the error.
        for (auto wait : {1s, 4s, 16s}) {
            ASSERT_TRUE(watcher->isWatching());
            ASSERT_TRUE(row.loseIt());
            clock.advance(wait);
        }
        EXPECT_EQ(errors().size(), row.errors);
        EXPECT_TRUE(watcher->isWatching());
        // Three losses in either row give three re-attaches, each logging the line.
        EXPECT_EQ(watchedAgainLines().size(), 3);
    }
}

// When a folder on the way, as well as the stats folder, refuses the watch, the watcher climbs
// past it to the Steam folder. A "modified" report for "appcache" there then brings the stats
// folder in.
TEST_F(StatsWatcherTest, AFolderAboveThatCannotBeWatchedIsClimbedPastAndSaysWhenItCanBe)
{
    // A folder of the way of mode 000: neither it nor the stats folder can be watched.
    // (Root reads every folder, so the refusals are the watch's.)
    watcher.reset();
    const QString steamDir = steam->steamDir();
    const QString appcache = steamDir + QStringLiteral("/appcache");
    const QString folder = steam->statsDir();
    steam->writeUserStats(101, 440, {{"1", "0", 1000}});
    opener.refuseOpens(appcache, EACCES);
    opener.refuseOpens(folder, EACCES);
    StatsFileWatcher waiting(folder, settings);
    waiting.streamChanges([this](int appId) { emitted.push_back({clock.monotonicMs(), appId}); });
    ASSERT_TRUE(waiting.isWaitingForFolder());
    // The Steam folder is the nearest folder above whose watch is not refused.
    ASSERT_NE(opener.currentOf(steamDir), nullptr) << "the folder above the one that cannot be watched";

    // Made readable: the folder above reports the change of its mode by its name.
    opener.allowOpens(appcache);
    opener.allowOpens(folder);
    const qint64 readable = clock.monotonicMs() + 300;
    advanceTo(readable);
    // One report of "appcache" at the upper level is enough to attach the stats folder two levels
    // down.
    opener.currentOf(steamDir)->sendChange(QStringLiteral("appcache"), FolderWatchEvent::Kind::modified);
    ASSERT_TRUE(waiting.isWatching());
    clock.advance(1s);
    // The file written before the watcher started is emitted 400 ms after the attach.
    EXPECT_EQ(emitted, (std::vector<Emission>{{readable + 400, 440}}));
    EXPECT_EQ(log->messages(LogLevel::info).filter(QStringLiteral("stats folder")).constLast(),
              QStringLiteral("[steam] stats folder %1 is there now — live updates are on").arg(folder));
    EXPECT_EQ(warnings().size(), 1);
    waiting.stopWatching();
}

// Real modes on a real folder need a user without root's override. Run as root, the test reruns
// itself as another user in a child process and judges its output, or drops to that user when it
// is the child.
TEST_F(StatsWatcherTest, AFolderOfTheWayThatCannotBeReadIsClimbedPastInARealFolder)
{
    const char* const name = "StatsWatcherTest.AFolderOfTheWayThatCannotBeReadIsClimbedPastInARealFolder";
    if (::geteuid() == 0) {
        if (!test::inOtherUserChild()) {
            // The child runs only this test by name, so its output must report exactly one passed
            // test.
            const test::ChildTestRun run = test::runAsOtherUser(QString::fromLatin1(name));
            EXPECT_TRUE(run.ended && !run.crashed && run.exitCode == 0) << run.output.toStdString();
            EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run.output.toStdString();
            return;
        }
        ASSERT_TRUE(test::becomeOtherUser()) << std::strerror(errno);
    }

    // The platform's own watch on the virtual clock: "appcache" cannot be read, so the
    // stats folder cannot be looked at and neither can be watched.
    watcher.reset();
    const QString steamDir = QFileInfo(steam->steamDir()).canonicalFilePath();
    const QString appcache = steamDir + QStringLiteral("/appcache");
    const QString folder = appcache + QStringLiteral("/stats");
    const QByteArray appcachePath = QFile::encodeName(appcache);
    steam->writeUserStats(101, 440, {{"1", "0", 1000}});
    // Mode 000 on "appcache" blocks both listing it and reaching the stats folder under it.
    ASSERT_EQ(::chmod(appcachePath.constData(), 0), 0);
    // Restores the mode however the test ends, so the folder can be removed afterwards.
    const auto readableAgain = qScopeGuard([&] { ::chmod(appcachePath.constData(), 0755); });
    std::vector<int> heard;
    StatsFileWatcher waiting(folder, StatsWatchSettings{});
    waiting.streamChanges([&](int appId) { heard.push_back(appId); });
    ASSERT_TRUE(waiting.isWaitingForFolder());
    // Thirty seconds passes the looks at 1, 5 and 21 s, none of which can attach.
    advanceWithRealEvents(30'000); // past three of the back-off's looks

    // Made readable: the folder above it reports the change of its mode.
    ASSERT_EQ(::chmod(appcachePath.constData(), 0755), 0);
    kestrovin::test::drainEvents();
    steam->writeUserStats(101, 730, {{"1", "0", 1000}});
    advanceWithRealEvents(1000);
    EXPECT_TRUE(waiting.isWatching());
    std::sort(heard.begin(), heard.end());
    // 440 was in the folder before and 730 was written after; the order between them is not
    // checked, hence the sort.
    EXPECT_EQ(heard, (std::vector<int>{440, 730})) << "what it held, and what was written after, within a second";
    // Only the one "cannot be read" warning at startup, with no lost-watch warnings while climbing
    // past.
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("[steam] stats folder %1 cannot be read (%2) — live updates are off until it comes")
                                          .arg(folder, QString::fromLocal8Bit(std::strerror(EACCES)))});
    EXPECT_EQ(log->messages(LogLevel::info).filter(QStringLiteral("stats folder")),
              QStringList{QStringLiteral("[steam] stats folder %1 is there now — live updates are on").arg(folder)});
    EXPECT_TRUE(errors().isEmpty());
    waiting.stopWatching();
}
