/*
 * Tests a counting pool of slots whose acquire is awaited as a coroutine and yields a Permit that
 * gives its slot back when released or destroyed. Callers run on a VirtualClock and record their
 * start and end times, so each check is a plain list comparison. The tests cover arrival order, a
 * waiter dropped before it takes its slot, a moved or twice-released permit, permits and waiters
 * outliving the pool, and waiters ending with an empty permit once the pool is closed or the
 * application quits.
 */
#include "engine/async/AsyncSemaphore.h"
#include "engine/async/VirtualClock.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace kestrovin;
using namespace std::chrono_literals;

namespace {

// A caller that takes a slot, holds it for `hold` of virtual time, then gives it back;
// the journal shows when each caller started and ended.
QCoro::Task<> holdSlot(AsyncSemaphore* pool, VirtualClock* clock, QString name, Clock::Duration hold, QStringList* journal)
{
    // The permit lives until the frame ends, so the slot goes back only after the end line has
    // been written.
    const AsyncSemaphore::Permit permit = co_await pool->acquire();
    journal->append(QStringLiteral("%1 starts@%2").arg(name).arg(clock->monotonicMs()));
    co_await clock->sleep(hold);
    journal->append(QStringLiteral("%1 ends@%2").arg(name).arg(clock->monotonicMs()));
}

} // namespace

TEST(AsyncSemaphore, HandsSlotsOverInArrivalOrder)
{
    struct Row {
        const char* name;
        int slotCount;
        QStringList journal;
    };
    // With one slot each caller starts when the one before ends: a 0–1000, b 1000–1500, c
    // 1500–3500, d 3500–3600. With two slots a and b start at 0. At 500 b frees its slot and c,
    // the earliest waiter, takes it. At 1000 a frees its slot to d, which ends at 1100, before c
    // ends at 2500.
    const Row rows[] = {
        {"one slot: one after the other", 1,
         {"a starts@0", "a ends@1000", "b starts@1000", "b ends@1500", "c starts@1500", "c ends@3500", "d starts@3500",
          "d ends@3600"}},
        {"two slots: a waiter takes the first slot given back", 2,
         {"a starts@0", "b starts@0", "b ends@500", "c starts@500", "a ends@1000", "d starts@1000", "d ends@1100",
          "c ends@2500"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VirtualClock clock;
        AsyncSemaphore pool(row.slotCount);
        QStringList journal;
        holdSlot(&pool, &clock, "a", 1000ms, &journal);
        holdSlot(&pool, &clock, "b", 500ms, &journal);
        holdSlot(&pool, &clock, "c", 2000ms, &journal);
        holdSlot(&pool, &clock, "d", 100ms, &journal);
        EXPECT_EQ(pool.active(), row.slotCount);
        EXPECT_EQ(pool.waiterCount(), 4 - row.slotCount);
        // Ten seconds is past the longest total of 3600 ms, so every sleep fires and every slot is
        // given back.
        clock.advance(10s);
        EXPECT_EQ(journal, row.journal);
        EXPECT_EQ(pool.active(), 0);
        EXPECT_EQ(pool.waiterCount(), 0);
    }
}

TEST(AsyncSemaphore, AWaiterDroppedWhileWaitingPassesItsSlotOn)
{
    VirtualClock clock;
    AsyncSemaphore pool(1);
    QStringList journal;
    holdSlot(&pool, &clock, "a", 1000ms, &journal);
    {
        // Nobody awaits this one: its slot, once handed over, goes on at once.
        QCoro::Task<AsyncSemaphore::Permit> dropped = pool.acquire();
    }
    // c queues behind a and behind the dropped acquire, which is why two waiters are counted.
    holdSlot(&pool, &clock, "c", 1000ms, &journal);
    EXPECT_EQ(pool.waiterCount(), 2);
    clock.advance(1s);
    // At 1000 a's slot goes first to the dropped acquire. It has no awaiter, so the slot passes on
    // to c, which starts in that same virtual moment.
    clock.settle();
    EXPECT_EQ(journal, (QStringList{"a starts@0", "a ends@1000", "c starts@1000"}));
    // One more second ends c, so nothing remains held.
    clock.advance(1s);
    EXPECT_EQ(pool.active(), 0);
}

TEST(AsyncSemaphore, APermitGivenBackEarlyOrMovedHoldsOneSlot)
{
    AsyncSemaphore pool(1);
    std::optional<AsyncSemaphore::Permit> held;
    [](AsyncSemaphore* s, std::optional<AsyncSemaphore::Permit>* into) -> QCoro::Task<> {
        into->emplace(co_await s->acquire());
    }(&pool, &held);
    ASSERT_TRUE(held && held->holds());
    // Moving transfers the slot, so the source reports nothing while the pool still counts one.
    AsyncSemaphore::Permit moved = std::move(*held);
    EXPECT_FALSE(held->holds());
    EXPECT_EQ(pool.active(), 1);
    moved.release();
    // The second release changes nothing; the count goes to 0, not below.
    moved.release();
    EXPECT_EQ(pool.active(), 0);
}

TEST(AsyncSemaphore, PermitsAndWaitersMayOutliveTheSemaphore)
{
    VirtualClock clock;
    QStringList journal;
    {
        AsyncSemaphore pool(1);
        holdSlot(&pool, &clock, "a", 1000ms, &journal);
        // The pool is destroyed while a holds its slot and b waits, yet b still starts when a
        // ends, at 1000.
        holdSlot(&pool, &clock, "b", 1000ms, &journal);
    }
    clock.advance(3s);
    EXPECT_EQ(journal, (QStringList{"a starts@0", "a ends@1000", "b starts@1000", "b ends@2000"}));
}

namespace {

// A caller that records whether it got a slot and that it ran to its end.
QCoro::Task<> takeSlot(AsyncSemaphore* pool, QString name, QStringList* journal)
{
    const AsyncSemaphore::Permit permit = co_await pool->acquire();
    // After closing, acquire resumes with a permit that holds nothing instead of throwing, so
    // "ends" marks a waiter let go without a slot.
    journal->append(QStringLiteral("%1 %2").arg(name, permit.holds() ? QStringLiteral("holds") : QStringLiteral("ends")));
}

} // namespace

TEST(AsyncSemaphore, WaitersEndWithoutASlotWhenTheApplicationQuits)
{
    struct Row {
        const char* name;
        bool quitThroughTheEventLoop;
    };
    for (const Row row : {Row{"close", false}, Row{"the application quits", true}}) {
        SCOPED_TRACE(row.name);
        AsyncSemaphore pool(1);
        QStringList journal;
        std::optional<AsyncSemaphore::Permit> held;
        // Takes the only slot, so b and c must wait.
        [](AsyncSemaphore* s, std::optional<AsyncSemaphore::Permit>* into) -> QCoro::Task<> {
            into->emplace(co_await s->acquire());
        }(&pool, &held);
        takeSlot(&pool, "b", &journal);
        takeSlot(&pool, "c", &journal);
        if (row.quitThroughTheEventLoop) {
            // The quit is queued on a zero timer, so exec runs the loop, quits and returns. The
            // pool is expected to have closed on that quit, and the later release changes no
            // count.
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
            QCoreApplication::exec();
            held->release();
        } else {
            // A slot handed to b but not yet taken: b ends without it too.
            held->release();
            // The released slot was handed to b, but b has not resumed yet.
            ASSERT_TRUE(journal.isEmpty());
            pool.close();
        }
        EXPECT_EQ(journal, (QStringList{"b ends", "c ends"}));
        EXPECT_TRUE(pool.isClosed());
        EXPECT_EQ(pool.waiterCount(), 0);
        EXPECT_EQ(pool.active(), 0);
        // On a closed pool acquire resumes at once with an empty permit, so d ends within the
        // call.
        takeSlot(&pool, "d", &journal);
        EXPECT_EQ(journal.last(), QStringLiteral("d ends"));
        // Running the loop adds nothing; no further resumption was queued.
        QCoreApplication::processEvents();
        EXPECT_EQ(journal.size(), 3);
    }
}
