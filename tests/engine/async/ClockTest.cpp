/*
 * Tests the clocks used by async code. A VirtualClock's time moves only on advance, firing timers
 * and coroutine sleeps in time order. The system clock runs its timers on the Qt event loop.
 * ClockOverride installs a clock as Clock::current for a scope and nests. A TimerHandle cancels
 * its timer when destroyed unless released, and may outlive its clock. The SystemClock tests check
 * that quitting the application ends every live timer and sleep and frees their callbacks, and
 * that a cancel frees a timer without another turn of the loop.
 */
#include "engine/async/ClockOverride.h"
#include "engine/async/KeptAlive.h"
#include "engine/async/SystemClock.h"
#include "engine/async/VirtualClock.h"
#include "tests/support/Await.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace kestrovin;
using namespace std::chrono_literals;

TEST(VirtualClock, FiresTimersAndSleepsInTimeOrderIncludingOnesScheduledOnTheWay)
{
    VirtualClock clock;
    QStringList fired;
    auto sleeper = [&](Clock::Duration delay, QString name) -> QCoro::Task<> {
        co_await clock.sleep(delay);
        fired << QStringLiteral("%1@%2").arg(name).arg(clock.monotonicMs());
    };
    auto late = clock.singleShot(1000ms, [&] { fired << QStringLiteral("timer@%1").arg(clock.monotonicMs()); });
    // A timer that schedules another one inside the same advance; at equal times the
    // one scheduled first fires first.
    TimerHandle chained;
    auto first = clock.singleShot(300ms, [&] {
        fired << QStringLiteral("first@%1").arg(clock.monotonicMs());
        chained = clock.singleShot(100ms, [&] { fired << QStringLiteral("chained@%1").arg(clock.monotonicMs()); });
    });
    invokeKeptAlive(sleeper, 400ms, QStringLiteral("sleepA"));
    invokeKeptAlive(sleeper, 2000ms, QStringLiteral("sleepB"));

    // Advancing 1500 ms fires first@300, then sleepA@400 before chained@400 because sleepA was
    // scheduled first, then timer@1000. Only sleepB at 2000 stays pending.
    clock.advance(1500ms);
    EXPECT_EQ(fired, (QStringList{"first@300", "sleepA@400", "chained@400", "timer@1000"}));
    EXPECT_EQ(clock.monotonicMs(), 1500);
    EXPECT_EQ(clock.pendingTimerCount(), 1);

    // Reaching 2000 fires sleepB and leaves no timer.
    clock.advance(500ms);
    EXPECT_EQ(fired.last(), QStringLiteral("sleepB@2000"));
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST(VirtualClock, PeriodicTimersRepeatUntilCancelledAndHandlesCancelWhenDropped)
{
    VirtualClock clock;
    int ticks = 0;
    int dropped = 0;
    TimerHandle periodic = clock.periodic(60s, [&] { ++ticks; });
    {
        // This handle is destroyed at the end of the block, which cancels its timer.
        TimerHandle scoped = clock.singleShot(1s, [&] { ++dropped; });
    }
    // Released, the 2 s timer fires on its own, so `dropped` ends at 1.
    clock.singleShot(2s, [&] { ++dropped; }).release(); // runs on without a handle

    struct Row {
        Clock::Duration advance;
        int ticks;
    };
    // Advances add up: at 59 s no tick, at 60 s one, at 179 s two, at 180 s three.
    for (const Row& row : {Row{59s, 0}, Row{1s, 1}, Row{119s, 2}, Row{1s, 3}}) {
        clock.advance(row.advance);
        EXPECT_EQ(ticks, row.ticks) << clock.monotonicMs();
    }
    EXPECT_EQ(dropped, 1);
    EXPECT_TRUE(periodic.isActive());
    periodic.cancel();
    EXPECT_FALSE(periodic.isActive());
    // Once cancelled, ten more minutes add no tick.
    clock.advance(10min);
    EXPECT_EQ(ticks, 3);
}

TEST(VirtualClock, ATimerCanCancelItselfAndOthersDueAtTheSameTime)
{
    VirtualClock clock;
    QStringList fired;
    TimerHandle second;
    TimerHandle self;
    // Both timers are due at 100 ms. `self` was scheduled first, so it fires first and cancels
    // itself and `second` before `second` can run, and the periodic timer never repeats.
    self = clock.periodic(100ms, [&] {
        fired << QStringLiteral("self");
        self.cancel();
        second.cancel();
    });
    second = clock.singleShot(100ms, [&] { fired << QStringLiteral("second"); });
    clock.advance(1s);
    EXPECT_EQ(fired, QStringList{"self"});
}

TEST(VirtualClock, WallTimeMovesWithTheClockAndCanBeSet)
{
    // The wall time starts at 1,000,999 ms, and nowSeconds truncates it to 1000. After 2001 ms it
    // reads 1,003,000 and 1003.
    VirtualClock clock(1'000'999);
    EXPECT_EQ(clock.nowMs(), 1'000'999);
    EXPECT_EQ(clock.nowSeconds(), 1000);
    clock.advance(2001ms);
    EXPECT_EQ(clock.nowMs(), 1'003'000);
    EXPECT_EQ(clock.nowSeconds(), 1003);
    // Setting wall time leaves monotonic time at 2001.
    clock.setWallTimeMs(5'000);
    EXPECT_EQ(clock.nowSeconds(), 5);
    EXPECT_EQ(clock.monotonicMs(), 2001);
}

TEST(VirtualClock, HandlesMayOutliveTheirClock)
{
    bool fired = false;
    TimerHandle handle;
    {
        VirtualClock clock;
        handle = clock.singleShot(1s, [&] { fired = true; });
        EXPECT_TRUE(handle.isActive());
    }
    // Once the clock is gone, the handle reports inactive, cancel on it does nothing, and the
    // callback never ran.
    EXPECT_FALSE(handle.isActive());
    handle.cancel();
    EXPECT_FALSE(fired);
}

TEST(Clock, CurrentIsTheSystemClockUnlessOneIsInstalled)
{
    // Each ClockOverride puts back the clock that was current before it, so nested scopes unwind
    // in order.
    EXPECT_EQ(&Clock::current(), &Clock::system());
    VirtualClock clock;
    {
        ClockOverride installed(clock);
        EXPECT_EQ(&Clock::current(), &clock);
        VirtualClock inner;
        {
            ClockOverride nested(inner);
            EXPECT_EQ(&Clock::current(), &inner);
        }
        EXPECT_EQ(&Clock::current(), &clock);
    }
    EXPECT_EQ(&Clock::current(), &Clock::system());
}

TEST(SystemClock, SleepsAndTimersRunOnTheEventLoop)
{
    Clock& clock = Clock::system();
    const qint64 before = clock.monotonicMs();
    test::await(invokeKeptAlive([&]() -> QCoro::Task<> { co_await clock.sleep(5ms); }));
    // The bound of 4 ms against a 5 ms sleep allows one millisecond of slack in the reading.
    EXPECT_GE(clock.monotonicMs() - before, 4);

    int ticks = 0;
    TimerHandle periodic = clock.periodic(1ms, [&] { ++ticks; });
    EXPECT_TRUE(test::spinUntil([&] { return ticks >= 3; }));
    periodic.cancel();
    // After the cancel, waiting for a later 5 ms one-shot shows that no tick arrived meanwhile.
    const int stopped = ticks;
    bool fired = false;
    auto marker = clock.singleShot(5ms, [&] { fired = true; });
    EXPECT_TRUE(test::spinUntil([&] { return fired; }));
    EXPECT_EQ(ticks, stopped);
    EXPECT_FALSE(marker.isActive());
    // Wall time must lie within one second of Qt's current time.
    EXPECT_NEAR(static_cast<double>(clock.nowMs()), static_cast<double>(QDateTime::currentMSecsSinceEpoch()), 1000.0);
}

namespace {

// A sleeper on the system clock that records how its sleep ended, and that its frame ran
// to its end.
QCoro::Task<> sleepOnSystemClock(Clock::Duration delay, QString name, QStringList* journal)
{
    // The sleep answers true when its delay passed and false when it was ended early.
    const bool slept = co_await Clock::system().sleep(delay);
    journal->append(QStringLiteral("%1 %2").arg(name, slept ? QStringLiteral("slept") : QStringLiteral("ended")));
}

// Without the queued quit, exec would not return.
void quitThroughTheEventLoop()
{
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
}

} // namespace

TEST(SystemClock, EndsEveryTimerAndSleepWhenTheApplicationQuits)
{
    auto& clock = static_cast<SystemClock&>(Clock::system());
    // The system clock is shared across tests, so counts are taken relative to this one.
    const int before = clock.liveTimerCount();
    // What each timer's callback holds: freed once its timer is ended.
    auto heldByOneShot = std::make_shared<int>(1);
    auto heldByPeriodic = std::make_shared<int>(2);
    bool fired = false;
    TimerHandle oneShot = clock.singleShot(1h, [heldByOneShot, &fired] { fired = true; });
    TimerHandle periodic = clock.periodic(1h, [heldByPeriodic, &fired] { fired = true; });
    // Handles that were let go still end with the rest.
    clock.singleShot(2h, [heldByOneShot, &fired] { fired = true; }).release();
    QStringList journal;
    sleepOnSystemClock(2h, QStringLiteral("b"), &journal);
    sleepOnSystemClock(1h, QStringLiteral("c"), &journal);
    // Five timers: two held handles, the released one-shot and two sleeps.
    ASSERT_EQ(clock.liveTimerCount(), before + 5);

    quitThroughTheEventLoop();

    EXPECT_FALSE(fired);
    // A use count of 1 shows that ending the timers destroyed their callbacks and the copies they
    // captured.
    EXPECT_EQ(heldByOneShot.use_count(), 1);
    EXPECT_EQ(heldByPeriodic.use_count(), 1);
    // In the order they began to sleep, each ran on to its end.
    EXPECT_EQ(journal, (QStringList{QStringLiteral("b ended"), QStringLiteral("c ended")}));
    EXPECT_FALSE(oneShot.isActive());
    EXPECT_FALSE(periodic.isActive());
    EXPECT_EQ(clock.liveTimerCount(), before);

    // After the quit the clock works as before for a loop that runs again.
    sleepOnSystemClock(0ms, QStringLiteral("d"), &journal);
    EXPECT_TRUE(test::spinUntil([&] { return journal.size() == 3; }));
    EXPECT_EQ(journal.last(), QStringLiteral("d slept"));
}

TEST(SystemClock, FreesACancelledTimerAtOnceWithoutAnotherTurnOfTheLoop)
{
    auto& clock = static_cast<SystemClock&>(Clock::system());
    const int before = clock.liveTimerCount();
    // Cancelled outside any event loop, as the window's pages are torn down after the quit.
    struct Case {
        const char* what;
        bool periodic;
        bool dropHandle;
    };
    for (const Case& c : {Case{"a one-shot timer, cancelled", false, false}, Case{"a periodic timer, cancelled", true, false},
                          Case{"a one-shot timer, its handle dropped", false, true}}) {
        SCOPED_TRACE(c.what);
        auto held = std::make_shared<int>(0);
        std::optional<TimerHandle> timer;
        if (c.periodic)
            timer.emplace(clock.periodic(1h, [held] {}));
        else
            timer.emplace(clock.singleShot(1h, [held] {}));
        if (c.dropHandle)
            timer.reset();
        else
            timer->cancel();
        // Without running the loop, the callback's capture is freed and the live count is back
        // where it began.
        EXPECT_EQ(held.use_count(), 1);
        EXPECT_EQ(clock.liveTimerCount(), before);
    }
}
