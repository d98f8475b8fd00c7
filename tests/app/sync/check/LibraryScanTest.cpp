/*
 * Tests LibraryScan on the fixture's virtual clock with the fake Community reader and catalog. It
 * covers how a run ends for each answer pattern, the events and the written snapshot, the order
 * planScan picks, dropping an answer that a newer write overtook, retry back-off, read pacing,
 * catalog fallbacks, stopping at several points, ScanPacer on its own, and quitting the
 * application while a run waits on the system clock.
 */
#include "engine/async/KeptAlive.h"
#include "engine/async/SystemClock.h"
#include "tests/app/sync/check/CheckFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

class LibraryScanTest : public ::testing::Test, public ScanFixture {};

using Script = QHash<int, std::deque<CommunityAnswer>>;

// A script of the same answer repeated count times, for a game that fails on every retry.
std::deque<CommunityAnswer> times(int count, const CommunityAnswer& answer)
{
    return std::deque<CommunityAnswer>(size_t(count), answer);
}

// good is a successful answer; html, transient and limited are the failing answer kinds the
// scripts repeat.
const CommunityAnswer good = CommunityNoAchievements{};
const CommunityAnswer html = CommunityHtmlPage{};
const CommunityAnswer transient = CommunityTransient{QStringLiteral("status 503")};
const CommunityAnswer limited = CommunityRateLimited{};

} // namespace

// Three stalled games in a row end the run, as rateLimited when the stalls were rate limits
// (try-later counts as one) and as noProgress otherwise. A good game between stalls prevents this.
// Three HTML answers in a row after a good game trigger one forced probe read: a failed probe ends
// the run endpointGone, and a good one lets it finish. Without an earlier good game, the third
// HTML answer ends the run endpointGone with no probe.
TEST_F(LibraryScanTest, EveryWayARunEnds)
{
    struct Case {
        const char* name;
        QString steamId;
        QList<int> library;
        Script answers;
        std::deque<CommunityAnswer> probe;
        LibraryScanProgress last;
        int probeReads;
    };
    const QList<Case> cases{
        {"no Steam id", QString(), {1, 2}, {}, {}, ended(0, 0, 0, 0, LibraryScanStop::cancelled), 0},
        {"every game answers", X, {1, 2}, {{1, {good}}, {2, {good}}}, {}, ended(2, 2, 0, 2, LibraryScanStop::completed), 0},
        {"private profile", X, {1, 2}, {{1, {good}}, {2, {CommunityPrivate{}}}}, {},
         ended(2, 2, 0, 1, LibraryScanStop::accountPrivate), 0},
        {"nothing but not-found", X, {1, 2, 3}, {}, {}, ended(3, 3, 0, 0, LibraryScanStop::noProgress), 0},
        {"three retryable stalls", X, {1, 2, 3, 4}, {{1, times(3, transient)}, {2, times(3, transient)}, {3, times(3, transient)}},
         {}, ended(3, 4, 0, 0, LibraryScanStop::noProgress), 0},
        {"three rate-limit stalls", X, {1, 2, 3, 4}, {{1, times(3, limited)}, {2, times(3, limited)}, {3, times(3, limited)}},
         {}, ended(3, 4, 0, 0, LibraryScanStop::rateLimited), 0},
        {"a good game between stalls", X, {1, 2, 3, 4},
         {{1, times(3, limited)}, {2, times(3, limited)}, {3, {good}}, {4, times(3, limited)}}, {},
         ended(4, 4, 0, 1, LibraryScanStop::completed), 0},
        {"try-later answers stall as rate limits", X, {1, 2, 3},
         {{1, times(3, CommunityTryLater{QStringLiteral("busy")})}, {2, times(3, limited)}, {3, times(3, limited)}}, {},
         ended(3, 3, 0, 0, LibraryScanStop::rateLimited), 0},
        {"html pages and a failed probe", X, {1, 2, 3, 4, 5}, {{1, {good}}, {2, {html}}, {3, {html}}, {4, {html}}}, {html},
         ended(4, 5, 0, 1, LibraryScanStop::endpointGone), 1},
        {"html pages and a good probe", X, {1, 2, 3, 4, 5}, {{1, {good}}, {2, {html}}, {3, {html}}, {4, {html}}, {5, {html}}},
         {good}, ended(5, 5, 0, 1, LibraryScanStop::completed), 1},
        {"html pages before any good game", X, {1, 2, 3, 4}, {{1, {html}}, {2, {html}}, {3, {html}}}, {},
         ended(3, 4, 0, 0, LibraryScanStop::endpointGone), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // script clears earlier calls, so the probe-read count is for this case only.
        script(c.answers, c.probe);
        const QList<LibraryScanProgress> events = run(makeScan(c.steamId), c.library);
        ASSERT_FALSE(events.isEmpty());
        EXPECT_EQ(events.back(), c.last);
        EXPECT_EQ(community->readTimes(true).size(), c.probeReads);
        // Every event before the last must have no stop.
        for (qsizetype i = 0; i + 1 < events.size(); ++i)
            EXPECT_FALSE(events[i].stop) << "only the last event carries a stop";
    }
}

// The catalog knows A and B. The page lists "a", "B" and "Extra", so the written names use the
// catalog's spelling, lower-case "a" still matches A with time 50, and Extra is dropped. Game 30
// has no script and reads as not found, so it raises done to 3 while checkedOk stays 2.
TEST_F(LibraryScanTest, EventsCountEveryGameAndNameTheOnesWritten)
{
    catalogs.names.insert(10, {QStringLiteral("A"), QStringLiteral("B")});
    community->answers = {{10, {CommunityPublicList{{page(QStringLiteral("a"), true, 50), page(QStringLiteral("B"), true, 60),
                                                     page(QStringLiteral("Extra"), true, 70)}}}},
                          {20, {good}}};
    const QList<LibraryScanProgress> events = run(makeScan(), {10, 20, 30});
    EXPECT_EQ(events, (QList<LibraryScanProgress>{progress(0, 3, 0, 0), progress(1, 3, 1, 1, 10), progress(2, 3, 1, 2),
                                                   progress(3, 3, 1, 2), ended(3, 3, 1, 2, LibraryScanStop::completed)}));

    const std::optional<GameSnapshot> written = storedSnapshot(10);
    ASSERT_TRUE(written);
    QStringList names;
    for (const Achievement& achievement : written->achievements)
        names.append(achievement.apiName);
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")})) << "catalog spelling; unknown names dropped";
    EXPECT_EQ(written->achievements[0].unlockTime, 50);
    EXPECT_EQ(written->gameName, QStringLiteral("Library 10"));
    EXPECT_EQ(written->ownerSteamId, X);
    EXPECT_EQ(written->source, QStringLiteral("community"));
    EXPECT_TRUE(written->completion);
    EXPECT_EQ(catalogs.calls.size(), 3) << "one catalog read per planned game";
}

// Game 1 is complete for this account and game 2 was updated 60 s ago, so both are skipped. The
// empty plan gives one completed event of zeros and no reads.
TEST_F(LibraryScanTest, EmptyPlanIsOneCompletedEvent)
{
    store(1, 10'000, X, true);
    store(2, 60, X, false);
    EXPECT_EQ(run(makeScan(), {1, 2}), (QList<LibraryScanProgress>{ended(0, 0, 0, 0, LibraryScanStop::completed)}));
    EXPECT_TRUE(community->calls.isEmpty());
}

// The running game 7 is left out. Never-stored games 1 and 9 come first, in input order. Stored
// games follow, stalest first: 3 (10000 s), 2 (7200 s), 6 (complete only for Y) and 8 (exactly
// 3600 s, so an hour old still qualifies). Game 4 is too recent and game 5 is complete for this
// account.
TEST_F(LibraryScanTest, PlanPutsNeverStoredGamesFirstThenTheStalestWithoutThisAccountsCompletion)
{
    runningAppId = 7;
    store(2, 7200, X, false);
    store(3, 10'000, X, false);
    store(4, 100, X, false); // updated within the hour
    store(5, 50'000, X, true); // confirmed for this account
    store(6, 5000, Y, true); // confirmed for another account only
    store(8, 3600, X, false); // exactly an hour old
    const QList<int> plan = await(makeScan()->planScan({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(plan, (QList<int>{1, 9, 3, 2, 6, 8}));
}

// Games 4 and 2 (folders in place of files), game 3 (bad bytes) and game 6 (no file) all count as
// never stored and keep input order ahead of stored game 1. The running game 5 is left out. Only
// the two folders produce warnings, in the order they were read.
TEST_F(LibraryScanTest, PlanCountsFilesThatDoNotMakeASnapshotAsNeverStoredAndLogsOnlyUnreadableOnes)
{
    runningAppId = 5;
    store(1, 7200, X, false);
    const QString directory = await(cache->cacheDirectory());
    const auto pathOf = [&](int appId) { return SnapshotCache::snapshotFile(directory, appId); };
    // A folder where a file should be exists but cannot be read: logged, then a miss.
    ASSERT_TRUE(QDir().mkpath(pathOf(2)));
    ASSERT_TRUE(QDir().mkpath(pathOf(4)));
    // Bytes that are no cache file at all: a silent miss.
    QFile damaged(pathOf(3));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a snapshot");
    damaged.close();
    // The running game's file is never read, so its folder goes unmentioned.
    ASSERT_TRUE(QDir().mkpath(pathOf(5)));

    LogCapture log;
    const QList<int> plan = await(makeScan()->planScan({4, 1, 2, 3, 5, 6}));
    EXPECT_EQ(plan, (QList<int>{4, 2, 3, 6, 1}));
    EXPECT_EQ(log.sink->messages(LogLevel::warning),
              (QStringList{QStringLiteral("[cache] read(4.acp) failed → miss"), QStringLiteral("[cache] read(2.acp) failed → miss")}));
}

TEST_F(LibraryScanTest, AWriteQueuedDuringTheCatalogReadWinsOverTheScansAnswer)
{
    store(10, 7200, X, false, {"A", "B"});
    catalogs.names.insert(10, {QStringLiteral("A"), QStringLiteral("B")});
    // A started, unfinished promise makes each catalog read wait until finish() is called.
    catalogs.held = std::make_shared<QPromise<void>>();
    catalogs.held->start();
    community->answers = {{10, {CommunityPublicList{{page(QStringLiteral("A"), true, 50), page(QStringLiteral("B"), true, 60)}}}}};
    // The page has answered while the catalog read still runs: another writer stores the
    // game then, and only afterwards does the catalog answer.
    std::optional<QCoro::Task<>> otherWrite;
    qint64 otherWrittenAt = 0;
    community->afterAnswer = [&](const FakeCommunity::Call&) {
        otherWrittenAt = nowSec();
        otherWrite.emplace(cache->updateSnapshot(10, std::nullopt, QStringLiteral("Other"), X,
                                                 {stored(QStringLiteral("A"), false, std::nullopt)}, otherWrittenAt));
        // The catalog is released only after the other write is queued, so the scan's write lands
        // after it.
        catalogs.held->finish();
    };
    LogCapture log;
    const QList<LibraryScanProgress> events = run(makeScan(), {10});
    ASSERT_TRUE(otherWrite);
    // Awaited so the other write has finished before the snapshot is read back.
    await(std::move(*otherWrite));

    for (const LibraryScanProgress& event : events)
        EXPECT_EQ(event.changedAppId, std::nullopt) << "the scan's answer was written";
    const std::optional<GameSnapshot> written = storedSnapshot(10);
    ASSERT_TRUE(written);
    // The stored time, the missing proof and the locked A all come from the other write, not from
    // the scan's page.
    EXPECT_EQ(written->updatedAt, otherWrittenAt);
    EXPECT_FALSE(written->completion);
    EXPECT_FALSE(written->achievements.constFirst().unlocked);
    EXPECT_TRUE(log.sink->messages(LogLevel::debug)
                    .contains(QStringLiteral("[scan] 10 changed under the read — dropping a stale answer")));
}

// A transient failure waits 2 s and then 4 s, as does a rate limit without retry-after (which logs
// no scan line). Try-later waits 2 s and logs its reason. A retry-after is followed exactly: 30 s
// gives 30000 ms, and 10 h is capped at 3600000 ms.
TEST_F(LibraryScanTest, RetriesWaitTwoThenFourSecondsOrAsLongAsTheServerAsks)
{
    struct Case {
        const char* name;
        std::deque<CommunityAnswer> answers;
        QList<qint64> gaps; // between the reads of the game, ms
        QStringList debugLines;
    };
    const QString line1 = QStringLiteral("[scan] 1 retryable (status 503)");
    const QString later = QStringLiteral("[scan] 1 was asked to try again later (busy)");
    const QList<Case> cases{
        {"transient twice", {transient, transient, good}, {2000, 4000}, {line1, line1}},
        {"try later", {CommunityTryLater{QStringLiteral("busy")}, good}, {2000}, {later}},
        {"rate limit without retry-after", {limited, limited, good}, {2000, 4000}, {}},
        {"retry-after", {CommunityRateLimited{30s}, good}, {30'000}, {}},
        {"retry-after capped at an hour", {CommunityRateLimited{10h}, good}, {3'600'000}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script({{1, c.answers}});
        LogCapture log;
        const QList<LibraryScanProgress> events = run(makeScan(), {1});
        EXPECT_EQ(events.back(), ended(1, 1, 0, 1, LibraryScanStop::completed));
        const QList<qint64> reads = community->readTimes();
        QList<qint64> gaps;
        // Gaps are taken between consecutive non-forced reads, all of which are game 1's here.
        for (qsizetype i = 1; i < reads.size(); ++i)
            gaps.append(reads[i] - reads[i - 1]);
        EXPECT_EQ(gaps, c.gaps);
        QStringList scanLines;
        for (const QString& message : log.sink->messages(LogLevel::debug)) {
            // Only scan lines are compared; other debug lines in the capture are ignored.
            if (message.startsWith(QStringLiteral("[scan]")))
                scanLines.append(message);
        }
        EXPECT_EQ(scanLines, c.debugLines);
    }
}

TEST_F(LibraryScanTest, ReadsAndCatalogReadsStartAtMostOncePerSecondEach)
{
    for (int appId = 1; appId <= 4; ++appId)
        community->answers.insert(appId, {good});
    run(makeScan(), {1, 2, 3, 4});
    const QList<qint64> reads = community->readTimes();
    ASSERT_EQ(reads.size(), 4);
    ASSERT_EQ(catalogs.calls.size(), 4);
    for (qsizetype i = 1; i < reads.size(); ++i) {
        // Community reads and catalog reads are each paced on their own, at least 1000 ms apart.
        EXPECT_GE(reads[i] - reads[i - 1], 1000);
        EXPECT_GE(catalogs.calls[i].second - catalogs.calls[i - 1].second, 1000);
    }
}

// The catalog failure for game 1 is logged, and the stored names A and B serve instead. Game 2's
// colliding names skip it: it counts as done but not ok, and nothing is written for it.
TEST_F(LibraryScanTest, CatalogProblemsFallBackOrSkipTheGame)
{
    // 1: the catalog fails, the stored names serve. 2: the catalog's names collide.
    store(1, 7200, X, false, {QStringLiteral("A"), QStringLiteral("B")});
    catalogs.failing.insert(1);
    catalogs.names.insert(2, {QStringLiteral("Win"), QStringLiteral("WIN")});
    community->answers = {{1, {CommunityPublicList{{page(QStringLiteral("A"), true, 1), page(QStringLiteral("B"), true, 2)}}}},
                          {2, {CommunityPublicList{{page(QStringLiteral("Win"), true, 1)}}}}};
    LogCapture log;
    const QList<LibraryScanProgress> events = run(makeScan(), {1, 2});
    // 2 was never stored, so it goes first.
    EXPECT_EQ(events, (QList<LibraryScanProgress>{progress(0, 2, 0, 0), progress(1, 2, 0, 0), progress(2, 2, 1, 1, 1),
                                                   ended(2, 2, 1, 1, LibraryScanStop::completed)}));
    const QStringList warnings = log.sink->messages(LogLevel::warning);
    EXPECT_TRUE(warnings.contains(QStringLiteral("[scan] 1: catalog unavailable (GET /catalog: connection refused)")))
        << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings.contains(QStringLiteral("[scan] 2: catalog names collide case-insensitively on \"win\"")));
    // The skipped game leaves no snapshot behind.
    EXPECT_FALSE(storedSnapshot(2));
}

// The gaps are measured from the first read. For the back-off case: reads at 0 and 1000, then stop
// at 1500, but the 2 s back-off still runs out and a last read comes at 3000. The 600 s
// retry-after, stopped 5 s after game 2's answer, ends at once, with a last read at 6000. Stopping
// right after game 1 makes no further read.
TEST_F(LibraryScanTest, StopEndsTheRunAsCancelledWithTheCountsReached)
{
    struct Case {
        const char* name;
        Script answers;
        std::deque<CommunityAnswer> probe;
        int stopAtRead; // 1-based index of the read around which stop is pressed
        bool beforeAnswer; // else once the answer is chosen
        Clock::Duration delay; // from that moment
        LibraryScanProgress last;
        qint64 lastReadMs; // after the first read
    };
    const QList<Case> cases{
        {"during a 2 s back-off, which runs out", {{1, {good}}, {2, {transient, good}}}, {}, 2, false, 500ms,
         ended(2, 5, 0, 1, LibraryScanStop::cancelled), 3000},
        {"during a retry-after, which ends at once", {{1, {good}}, {2, {CommunityRateLimited{600s}, good}}}, {}, 2, false,
         5s, ended(2, 5, 0, 1, LibraryScanStop::cancelled), 6000},
        {"between games", {{1, {good}}, {2, {good}}}, {}, 1, false, 0ms, ended(1, 5, 0, 1, LibraryScanStop::cancelled), 0},
        {"just before the probe", {{1, {good}}, {2, {html}}, {3, {html}}, {4, {html}}}, {good}, 4, false, 0ms,
         ended(4, 5, 0, 1, LibraryScanStop::cancelled), 3000},
        {"during the probe", {{1, {good}}, {2, {html}}, {3, {html}}, {4, {html}}}, {good}, 5, true, 0ms,
         ended(4, 5, 0, 1, LibraryScanStop::cancelled), 4000},
        {"before the probe with no good game yet", {{1, {html}}, {2, {html}}, {3, {html}}}, {}, 3, false, 0ms,
         ended(3, 5, 0, 0, LibraryScanStop::cancelled), 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script(c.answers, c.probe);
        std::shared_ptr<LibraryScan> scan = makeScan();
        TimerHandle later;
        // The hook acts only on call number stopAtRead. A zero delay stops inside the hook; any
        // other delay schedules the stop on the virtual clock. The captured copy of scan keeps it
        // alive for that timer.
        std::function<void(const FakeCommunity::Call&)> stopAt = [&, scan](const FakeCommunity::Call&) {
            if (community->calls.size() != c.stopAtRead)
                return;
            if (c.delay.count() == 0)
                scan->stop();
            else
                later = clock.singleShot(c.delay, [scan] { scan->stop(); });
        };
        // The hook is installed either before or after the answer is chosen, never both.
        community->beforeAnswer = c.beforeAnswer ? stopAt : nullptr;
        community->afterAnswer = c.beforeAnswer ? nullptr : stopAt;
        const QList<LibraryScanProgress> events = run(scan, {1, 2, 3, 4, 5});
        // Cleared so that later cases do not run a hook that captures this iteration's locals.
        community->beforeAnswer = nullptr;
        community->afterAnswer = nullptr;
        EXPECT_EQ(events.back(), c.last);
        EXPECT_EQ(community->calls.back().atMs - community->calls.front().atMs, c.lastReadMs);
    }
}

// The three waiters arrive together and get turns at 0, 1000 and 2000. After 5 s more of idle
// time, a fourth waiter takes its turn at 7000 without waiting.
TEST_F(LibraryScanTest, PacerGivesCallersArrivingTogetherOneSecondEachAndAnIdlePacerNoWait)
{
    ScanPacer pacer{std::chrono::seconds(1)};
    const qint64 start = clock.monotonicMs();
    QList<qint64> turns;
    auto take = [&]() -> QCoro::Task<> {
        co_await pacer.waitTurn();
        turns.append(clock.monotonicMs() - start);
    };
    QCoro::Task<> first = invokeKeptAlive(take);
    QCoro::Task<> second = invokeKeptAlive(take);
    QCoro::Task<> third = invokeKeptAlive(take);
    drive([&] { return turns.size() == 3; });
    EXPECT_EQ(turns, (QList<qint64>{0, 1000, 2000}));

    clock.advance(std::chrono::seconds(5));
    QCoro::Task<> idle = invokeKeptAlive(take);
    // Checked with no drive, because an idle pacer lets the waiter through during invokeKeptAlive.
    EXPECT_EQ(turns.back(), 7000) << "no wait after a quiet spell";
}

// Each run waits on a real timer after its first read. The application is then quit through its
// event loop, and the run must end cancelled without making another read.
TEST_F(LibraryScanTest, ARunWaitingOnTheSystemClockWhenTheApplicationQuitsEndsCancelledWithoutAnotherRead)
{
    struct Case {
        const char* name;
        QList<int> library;
        Script answers;
    };
    const QList<Case> cases{
        {"waiting to try a 503 again", {1}, {{1, {transient, good}}}},
        {"waiting out a rate limit", {1}, {{1, {limited, good}}}},
        {"waiting for the next game's turn", {1, 2}, {{1, {good}}, {2, {good}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script(c.answers);
        SystemClock systemClock;
        // Replaces the virtual clock for this iteration only, so the run's waits use real timers.
        ClockOverride useSystemClock{systemClock};
        QList<LibraryScanProgress> events;
        bool finished = false;
        auto runner = [&]() -> QCoro::Task<> {
            QCoro::Task<> scanning = scanLibrary(makeScan(), c.library, [&](const LibraryScanProgress& event) {
                events.append(event);
                return true;
            });
            co_await std::move(scanning);
            finished = true;
        };
        QCoro::Task<> running = invokeKeptAlive(runner);
        // The first read is answered; the run now waits on a timer of a second or more.
        ASSERT_TRUE(spinUntil([&] { return community->calls.size() == 1; }));
        ASSERT_FALSE(finished);

        // Queues the quit so that exec below starts its loop and returns after it runs.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();

        // By the time exec returns, the run has ended even though its timer has not fired.
        EXPECT_TRUE(finished);
        ASSERT_FALSE(events.isEmpty());
        EXPECT_EQ(events.back().stop, LibraryScanStop::cancelled);
        EXPECT_EQ(community->calls.size(), 1);
    }
}
