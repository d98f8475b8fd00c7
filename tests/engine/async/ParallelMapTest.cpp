#include "engine/async/ParallelMap.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrovin;

namespace {

QList<int> numbers(int count)
{
    QList<int> items;
    for (int i = 0; i < count; ++i)
        items.append(i);
    return items;
}

QList<int> squares(int count)
{
    QList<int> expected;
    for (int i = 0; i < count; ++i)
        expected.append(i * i);
    return expected;
}

const auto square = [](int value) { return value * value; };

// Waits a bounded time for work on another thread, so that a stall fails the case
// instead of hanging the program.
template<typename T>
bool endsWithin(const QFuture<T>& future, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!future.isFinished() && !deadline.hasExpired())
        QThread::msleep(5);
    return future.isFinished();
}

} // namespace

TEST(ParallelMap, AnswersEveryResultInTheItemsOrder)
{
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    for (const int count : {0, 1, 2, 1000})
        EXPECT_EQ(mapInParallel<int>(numbers(count), square, &pool), squares(count)) << count;
}

TEST(ParallelMap, EndsOnThePoolsOnlyThreadAndBesideAPoolWhoseThreadsAreAllBusy)
{
    // From the only thread of its pool: nothing else can help, the caller does it all.
    QThreadPool single;
    single.setMaxThreadCount(1);
    QFuture<QList<int>> nested = QtConcurrent::run(&single, [&single] { return mapInParallel<int>(numbers(200), square, &single); });
    const bool nestedEnded = endsWithin(nested, 30'000);
    EXPECT_TRUE(nestedEnded);

    // Every thread of the pool held by work that waits for the map to end first.
    QThreadPool busy;
    busy.setMaxThreadCount(2);
    QSemaphore release;
    QSemaphore holding;
    for (int i = 0; i < 2; ++i)
        busy.start([&release, &holding] {
            holding.release();
            release.acquire();
        });
    holding.acquire(2);
    QFuture<QList<int>> beside = QtConcurrent::run([&busy] { return mapInParallel<int>(numbers(200), square, &busy); });
    const bool besideEnded = endsWithin(beside, 30'000);
    EXPECT_TRUE(besideEnded);
    release.release(2);

    // A stalled map ends once its pool gets room, so that a failing case still ends.
    single.setMaxThreadCount(2);
    busy.setMaxThreadCount(4);
    if (nestedEnded) {
        EXPECT_EQ(nested.result(), squares(200));
    }
    if (besideEnded) {
        EXPECT_EQ(beside.result(), squares(200));
    }
    single.waitForDone();
    busy.waitForDone();
}

TEST(ParallelMap, ThrowsTheMapsFailureOnceEveryHelperHasStopped)
{
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    std::atomic<int> running = 0;
    std::atomic<int> runningAfterThrow = -1;
    const auto failOnTen = [&running](int value) {
        ++running;
        QThread::usleep(200);
        --running;
        if (value == 10)
            throw std::runtime_error("item 10 cannot be mapped");
        return value;
    };
    try {
        mapInParallel<int>(numbers(500), failOnTen, &pool);
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        runningAfterThrow = running.load();
        EXPECT_STREQ(error.what(), "item 10 cannot be mapped");
    }
    EXPECT_EQ(runningAfterThrow, 0);
}
