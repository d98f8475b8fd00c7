/*
 * Tests a stats queue that keeps three reads in flight at most and starts them at least one second
 * apart, on a virtual clock so every start time is exact. The fixture builds each queue from
 * FakeStatsSources, which records when each Web API read began; startTimes turns those records
 * into offsets from the fixture's start. Other tests check several rules: community data is tried
 * before the Web API; each read error becomes an absent answer with its own log line; no account
 * means no request at all; and quitting the application ends waiting reads as absent.
 */
#include "app/core/TracedError.h"
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/steam/online/SteamStatsUnusable.h"
#include "app/steam/online/SteamWebApiBackoff.h"
#include "app/sync/progress/RequestSpacer.h"
#include "engine/async/KeptAlive.h"
#include "engine/http/HttpFailure.h"
#include "tests/app/sync/progress/ProgressFixtures.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

class PlayerStatsQueueTest : public ::testing::Test {
protected:
    VirtualClock clock;
    // Installs the virtual clock for the fixture's life, so Clock::current() in the fake sources
    // reads virtual time; it must be declared after clock, which it refers to.
    ClockOverride clockOverride{clock};
    FakeStatsSources sources;
    // Taken once at construction, after clock exists, so the first start time shows as 0.
    qint64 startMs = clock.monotonicMs();

    // Start time of each recorded Web API read, in ms from the fixture's start and in start order.
    std::vector<qint64> startTimes() const
    {
        std::vector<qint64> times;
        for (const auto& call : sources.calls)
            times.push_back(call.atMs - startMs);
        return times;
    }
    void advance(qint64 ms) { clock.advance(Clock::Duration(ms)); }

    using Read = QFuture<std::optional<QList<PlayerAchievement>>>;
    // Reads of games 1 to 5 at once, each held by the sources until released.
    std::vector<Read> fiveHeldReads(PlayerStatsQueue& queue)
    {
        // Each Web API read parks on a promise, so the reads that start keep their slots until a
        // test releases them.
        sources.hold = true;
        for (int appId = 1; appId <= 5; ++appId)
            sources.answers[appId] = statsOf(1, 2);
        std::vector<Read> reads;
        for (int appId = 1; appId <= 5; ++appId)
            reads.push_back(shareTask(queue.fetchPlayerStats(appId, false)));
        // Lets the first read start and the rest queue before the caller checks the counts.
        clock.settle();
        return reads;
    }
};

} // namespace

TEST_F(PlayerStatsQueueTest, FiveReadsAtOnceStartOneSecondApartAndTheFourthWaitsForAFreeSlot)
{
    const std::shared_ptr<PlayerStatsQueue> queue = sources.queue();
    std::vector<Read> reads = fiveHeldReads(*queue);
    EXPECT_EQ(queue->active(), 3);
    EXPECT_EQ(queue->waiterCount(), 2);

    // Reads start at 0, 1000 and 2000 ms, and the two left over wait because all three slots are
    // taken.
    advance(2000);
    EXPECT_EQ(startTimes(), (std::vector<qint64>{0, 1000, 2000}));

    // The first read ends at 2.5 s: the fourth takes its slot, but its turn is at 3 s.
    advance(500);
    sources.release(0);
    clock.settle();
    EXPECT_EQ(queue->active(), 3) << "the slot is handed over, not given back";
    EXPECT_EQ(queue->waiterCount(), 1);
    advance(499);
    EXPECT_EQ(sources.calls.size(), 3u);
    advance(1);
    EXPECT_EQ(startTimes(), (std::vector<qint64>{0, 1000, 2000, 3000}));

    // The fifth gets the next slot to free up, and still keeps the spacing.
    sources.release(1);
    clock.settle();
    advance(1000);
    EXPECT_EQ(startTimes(), (std::vector<qint64>{0, 1000, 2000, 3000, 4000}));
    // Waiting reads start in arrival order.
    EXPECT_EQ((std::vector<int>{sources.calls[3].appId, sources.calls[4].appId}), (std::vector<int>{4, 5}));

    // releaseAll skips promises already finished, so releasing again is harmless.
    sources.releaseAll();
    clock.settle();
    for (auto& read : reads)
        EXPECT_EQ(await(awaitFuture(read)), statsOf(1, 2));
    // All slots are given back once every read has ended.
    EXPECT_EQ(queue->active(), 0);
}

// The first caller goes at once, and the next two take turns at 1000 and 2000 ms. After 5000 ms of
// quiet, at 7000 ms, a new caller goes at once instead of at 3000 ms, the next turn on the old
// schedule.
TEST_F(PlayerStatsQueueTest, SpacerLetsAQuietCallerGoAtOnceAndReservesTurnsInArrivalOrder)
{
    RequestSpacer spacer(Clock::Duration(1000));
    std::vector<qint64> went;
    auto caller = [&]() -> QCoro::Task<> {
        co_await spacer.waitTurn();
        went.push_back(clock.monotonicMs() - startMs);
    };
    auto first = invokeKeptAlive(caller);
    auto second = invokeKeptAlive(caller);
    auto third = invokeKeptAlive(caller);
    EXPECT_EQ(went, (std::vector<qint64>{0}));
    advance(2000);
    EXPECT_EQ(went, (std::vector<qint64>{0, 1000, 2000}));
    advance(5000); // quiet for long past the last turn
    auto fourth = invokeKeptAlive(caller);
    EXPECT_EQ(went.back(), 7000);
}

// A queue built with no account id answers absent from both entry points in both scan modes, calls
// neither source and takes no slot.
TEST_F(PlayerStatsQueueTest, WithoutAnAccountEveryReadIsAbsentWithoutARequest)
{
    sources.answers[5] = statsOf(1, 2);
    sources.community[5] = CommunityStatsAnswer{true, achievementsOf(1, 2), nullptr};
    const std::shared_ptr<PlayerStatsQueue> queue = sources.queue(QString());
    for (const bool scan : {false, true}) {
        EXPECT_EQ(await(queue->fetchPlayerStats(5, scan)), std::nullopt);
        EXPECT_EQ(await(queue->readPlayerStats(5, scan)), std::nullopt);
    }
    EXPECT_TRUE(sources.calls.empty());
    EXPECT_EQ(sources.communityCalls, 0);
    EXPECT_EQ(queue->active(), 0);
}

// The fake rethrows a logic_error for game 7 after its hold. The read must end absent, free its
// slot and log exactly one error line.
TEST_F(PlayerStatsQueueTest, FailedReadGivesItsSlotBackAndAnswersAbsent)
{
    sources.failures[7] = std::make_exception_ptr(std::logic_error("boom"));
    const std::shared_ptr<PlayerStatsQueue> queue = sources.queue();
    ProgressLogCapture log;
    const auto read = shareTask(queue->fetchPlayerStats(7, false));
    clock.settle();
    EXPECT_EQ(await(awaitFuture(read)), std::nullopt);
    EXPECT_EQ(queue->active(), 0);
    EXPECT_EQ(log.sink->messages(LogLevel::error), QStringList{QStringLiteral("[grid] 7: player stats errored")});
}

// readPlayerStats asks the community source first. A served answer is used as is, and a private
// profile ends the read as absent. Any other community failure falls through to the Web API, which
// receives the scan flag. Each Web API error is then mapped: private and back-off are silent,
// unusable and transport failures give a warning, and anything else gives an error.
TEST_F(PlayerStatsQueueTest, CommunityFirstThenTheWebApiAndEveryReadErrorBecomesAbsent)
{
    HttpRequest request;
    const HttpFailure transport(HttpFailureKind::connectionError, request, std::nullopt, QStringLiteral("refused"));
    CommunityStatsAnswer served{true, achievementsOf(1, 2), nullptr};
    CommunityStatsAnswer privateProfile{false, {}, std::make_exception_ptr(SteamProfileNotPublic(1))};
    CommunityStatsAnswer failed{false, {}, std::make_exception_ptr(std::runtime_error("community read for 1: x"))};
    struct Case {
        const char* what;
        CommunityStatsAnswer community;
        std::exception_ptr webFailure;
        bool scan;
        std::optional<QList<PlayerAchievement>> answer;
        int webCalls;
        QString warning;
        QString error;
    };
    const QList<PlayerAchievement> webList = statsOf(2, 3);
    // The first case's list is the community achievementsOf(1, 2) turned into player achievements
    // with no unlock times, unlike the webList answers.
    const std::vector<Case> cases{
        {"community served", served, nullptr, false,
         QList<PlayerAchievement>{{QStringLiteral("ACH_0"), true, std::nullopt}, {QStringLiteral("ACH_1"), false, std::nullopt}},
         0, {}, {}},
        {"private profile", privateProfile, nullptr, false, std::nullopt, 0, {}, {}},
        {"community failed: Web API", failed, nullptr, false, webList, 1, {}, {}},
        {"scan: Web API marked as scan", failed, nullptr, true, webList, 1, {}, {}},
        {"Web API: private", failed, std::make_exception_ptr(SteamProfileNotPublic(1)), false, std::nullopt, 1, {}, {}},
        {"Web API: back-off", failed, std::make_exception_ptr(SteamWebApiBackoff(QStringLiteral("muted"))), false,
         std::nullopt, 1, {}, {}},
        {"Web API: unusable", failed, std::make_exception_ptr(SteamStatsUnusable(1, QStringLiteral("no stats"))), false,
         std::nullopt, 1,
         QStringLiteral("[grid] 1: unusable player stats — no bar (Steam returned no usable player stats (appId=1): no stats)"),
         {}},
        {"Web API: transport", failed, std::make_exception_ptr(transport), false, std::nullopt, 1,
         QStringLiteral("[grid] 1: player stats request failed (%1)").arg(transport.message()), {}},
        {"Web API: anything else", failed, std::make_exception_ptr(std::logic_error("bug")), false, std::nullopt, 1, {},
         QStringLiteral("[grid] 1: player stats errored")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh set of sources for each case, so the call counts and answers start empty.
        FakeStatsSources fresh;
        fresh.community[1] = c.community;
        // The Web API always has an answer, so a case only fails through its own webFailure.
        fresh.answers[1] = webList;
        if (c.webFailure)
            fresh.failures[1] = c.webFailure;
        ProgressLogCapture log;
        EXPECT_EQ(await(fresh.queue()->readPlayerStats(1, c.scan)), c.answer);
        // Stops the case here so calls[0] is read only when the count matches.
        ASSERT_EQ(static_cast<int>(fresh.calls.size()), c.webCalls);
        if (c.webCalls > 0) {
            EXPECT_EQ(fresh.calls[0].scan, c.scan);
        }
        EXPECT_EQ(log.sink->messages(LogLevel::warning), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        EXPECT_EQ(log.sink->messages(LogLevel::error), c.error.isEmpty() ? QStringList() : QStringList{c.error});
    }
}

// Three reads are held in flight and two wait for a slot when the application quits.
TEST_F(PlayerStatsQueueTest, ReadsStillQueuedWhenTheApplicationQuitsEndAbsentWithoutARequest)
{
    const std::shared_ptr<PlayerStatsQueue> queue = sources.queue();
    std::vector<Read> reads = fiveHeldReads(*queue);
    advance(2000);
    ASSERT_EQ(sources.calls.size(), 3u);
    ASSERT_EQ(queue->waiterCount(), 2);

    // Posted with zero delay so quit runs inside exec and exec returns right after.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();

    // The two waiting reads ended at the quit, with no request of their own.
    EXPECT_EQ(queue->waiterCount(), 0);
    ASSERT_TRUE(reads[3].isFinished() && reads[4].isFinished());
    EXPECT_EQ(reads[3].result(), std::nullopt);
    EXPECT_EQ(reads[4].result(), std::nullopt);
    // Releasing the running reads must start no new calls, because the waiters are already gone.
    sources.releaseAll();
    clock.settle();
    EXPECT_EQ(sources.calls.size(), 3u);
    EXPECT_EQ(queue->active(), 0);
}

// Runs on the real clock with no fixture: the first read starts at once, and the second takes a
// slot but must wait one second for its turn.
TEST(PlayerStatsQueueOnTheSystemClock, AReadWaitingForItsTurnWhenTheApplicationQuitsEndsAbsentWithoutARequest)
{
    FakeStatsSources sources;
    sources.answers[1] = statsOf(1, 2);
    sources.answers[2] = statsOf(1, 2);
    const std::shared_ptr<PlayerStatsQueue> queue = sources.queue();
    auto first = shareTask(queue->fetchPlayerStats(1, false));
    // The second holds a slot and waits a second for its turn on the real clock.
    auto second = shareTask(queue->fetchPlayerStats(2, false));
    // Waits until the first read has called the Web API; the second is still waiting for its turn.
    ASSERT_TRUE(spinUntil([&] { return sources.calls.size() == 1u; }));
    ASSERT_FALSE(second.isFinished());

    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();

    // Its wait ended with the quit, so its frame is gone, and it asked for nothing.
    ASSERT_TRUE(second.isFinished());
    EXPECT_EQ(second.result(), std::nullopt);
    EXPECT_EQ(sources.calls.size(), 1u);
    // The first read still completes on its own and gives its slot back.
    EXPECT_TRUE(spinUntil([&] { return first.isFinished() && queue->active() == 0; }));
}
