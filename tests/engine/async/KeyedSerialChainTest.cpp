/*
 * Checks a chain that queues asynchronous jobs per key on a virtual clock. Jobs of one key run one
 * after another, and each caller's future carries only its own job's value or exception. Different
 * keys overlap. A key counts as busy only while its jobs are pending, and queued jobs still finish
 * after the chain object is gone. Journal logs each start and end in virtual milliseconds, and
 * collect awaits each future in a detached coroutine, so outcomes appear only as the clock is
 * advanced.
 */
#include "engine/async/KeyedSerialChain.h"
#include "engine/async/VirtualClock.h"
#include "tests/support/Await.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrovin;
using namespace std::chrono_literals;

namespace {

// Holds the clock and log that every job it makes writes to; the jobs capture `this`, so the
// Journal must outlive every job it hands out.
struct Journal {
    VirtualClock clock;
    QStringList lines;

    // A job that takes `duration` of virtual time and fails when asked to.
    auto job(QString name, Clock::Duration duration, bool fails = false)
    {
        // Only a factory: nothing is logged and no time passes until the chain calls the returned
        // lambda.
        return [this, name, duration, fails]() -> QCoro::Task<QString> {
            lines << QStringLiteral("%1 starts@%2").arg(name).arg(clock.monotonicMs());
            co_await clock.sleep(duration);
            lines << QStringLiteral("%1 ends@%2").arg(name).arg(clock.monotonicMs());
            if (fails)
                throw std::runtime_error(name.toStdString());
            co_return name;
        };
    }
};

// The coroutine runs until its first suspension and writes the outcome later, so `into` must stay
// alive until the clock has been advanced far enough.
void collect(QFuture<QString> future, QString& into)
{
    [](QFuture<QString> f, QString* out) -> QCoro::Task<> {
        try {
            *out = co_await f;
        } catch (const std::runtime_error& e) {
            *out = QStringLiteral("failed ") + QString::fromStdString(e.what());
        }
    }(std::move(future), &into);
}

} // namespace

TEST(KeyedSerialChain, RunsJobsOfAKeyInOrderPastAFailingMiddleJob)
{
    Journal journal;
    KeyedSerialChain<int> chain;
    QString first, middle, last;
    collect(chain.run(570, journal.job(QStringLiteral("a"), 1s)), first);
    collect(chain.run(570, journal.job(QStringLiteral("b"), 1s, true)), middle);
    collect(chain.run(570, journal.job(QStringLiteral("c"), 1s)), last);
    // Job a has started and is sleeping, so key 570 is already busy before any time passes.
    EXPECT_TRUE(chain.isBusy(570));

    // Ten seconds covers the three one-second jobs; each starts when the previous one ends, so b
    // starts at 1000 even though a's job finished normally and b then fails.
    journal.clock.advance(10s);
    EXPECT_EQ(journal.lines, (QStringList{"a starts@0", "a ends@1000", "b starts@1000", "b ends@2000",
                                          "c starts@2000", "c ends@3000"}));
    // Each caller gets its own job's outcome; the failure reaches only its caller.
    EXPECT_EQ(first, QStringLiteral("a"));
    EXPECT_EQ(middle, QStringLiteral("failed b"));
    EXPECT_EQ(last, QStringLiteral("c"));
    EXPECT_FALSE(chain.isBusy(570));
    // Once its last job ends, the key's entry is dropped, so no keys are counted.
    EXPECT_EQ(chain.busyKeyCount(), 0);
}

TEST(KeyedSerialChain, KeysRunIndependentlyAndAnEntryLastsOnlyWhileItsJobsDo)
{
    Journal journal;
    KeyedSerialChain<QString> chain;
    QString a, b, c;
    collect(chain.run(QStringLiteral("library"), journal.job(QStringLiteral("lib1"), 2s)), a);
    collect(chain.run(QStringLiteral("570"), journal.job(QStringLiteral("game"), 1s)), b);
    // At 1000 the 570 job has ended, while lib1 sleeps until 2000.
    journal.clock.advance(1s);
    EXPECT_FALSE(chain.isBusy(QStringLiteral("570")));
    EXPECT_TRUE(chain.isBusy(QStringLiteral("library")));
    // Queued behind the running one of its key, even though that one is not yet done.
    collect(chain.run(QStringLiteral("library"), journal.job(QStringLiteral("lib2"), 1s)), c);
    // lib2 waits for lib1 to end at 2000, then runs to 3000, while the other key never waited.
    journal.clock.advance(5s);
    EXPECT_EQ(journal.lines, (QStringList{"lib1 starts@0", "game starts@0", "game ends@1000", "lib1 ends@2000",
                                          "lib2 starts@2000", "lib2 ends@3000"}));
    EXPECT_EQ(chain.busyKeyCount(), 0);
}

TEST(KeyedSerialChain, JobsQueuedWhenTheChainIsDroppedStillRunInOrder)
{
    Journal journal;
    QString a, b;
    {
        KeyedSerialChain<int> chain;
        collect(chain.run(1, journal.job(QStringLiteral("a"), 1s)), a);
        collect(chain.run(1, journal.job(QStringLiteral("b"), 1s)), b);
    }
    journal.clock.advance(3s);
    EXPECT_EQ(a, QStringLiteral("a"));
    EXPECT_EQ(b, QStringLiteral("b"));
}
