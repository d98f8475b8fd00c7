/*
 * Tests coroutine helpers on a VirtualClock. shareTask turns one task into a QFuture that several
 * callers await, whenAll joins tasks or futures, and withTimeLimit answers a fallback when work
 * runs past its limit. valueAfter and failureAfter make work that ends after a set virtual delay
 * with a value or a runtime_error. record and small lambda coroutines turn each outcome into text,
 * so every test advances the clock and compares strings.
 */
#include "engine/async/KeptAlive.h"
#include "engine/async/TimeLimit.h"
#include "engine/async/VirtualClock.h"
#include "engine/async/WhenAll.h"
#include "tests/support/Await.h"

#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrovin;
using namespace std::chrono_literals;
using kestrovin::test::await;

namespace {

QCoro::Task<int> valueAfter(VirtualClock& clock, Clock::Duration delay, int value)
{
    co_await clock.sleep(delay);
    co_return value;
}

QCoro::Task<int> failureAfter(VirtualClock& clock, Clock::Duration delay, QString message)
{
    co_await clock.sleep(delay);
    throw std::runtime_error(message.toStdString());
}

// Answers the message of a runtime_error thrown by run, or "none" when nothing was thrown.
QString failureText(const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::runtime_error& e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("none");
}

// Starts a coroutine that awaits `work` and records its outcome in `outcome`.
template<typename T>
void record(QCoro::Task<T> work, QString& outcome)
{
    // The coroutine starts at once and writes into `outcome` only when the work ends, so `outcome`
    // must outlive the work.
    [](QCoro::Task<T> running, QString* into) -> QCoro::Task<> {
        try {
            *into = QString::number(co_await std::move(running));
        } catch (const std::runtime_error& e) {
            *into = QStringLiteral("failed: ") + QString::fromStdString(e.what());
        }
    }(std::move(work), &outcome);
}

template<typename T>
QCoro::Task<T> awaitFuture(QFuture<T> future)
{
    // Wraps a QFuture in a task so record can take it.
    co_return co_await future;
}

} // namespace

TEST(SharedFuture, ThreeCallersAwaitingOneFutureEachGetItsValueOrItsFailure)
{
    VirtualClock clock;
    struct Row {
        bool fails;
        const char* expected;
    };
    for (const Row& row : {Row{false, "42"}, Row{true, "failed: gone"}}) {
        int started = 0;
        auto work = [&]() -> QCoro::Task<int> {
            ++started;
            if (row.fails)
                co_return co_await failureAfter(clock, 1s, QStringLiteral("gone"));
            co_return co_await valueAfter(clock, 1s, 42);
        };
        const QFuture<int> shared = shareTask(invokeKeptAlive(work));
        QString a, b, c;
        record(awaitFuture(shared), a);
        record(awaitFuture(shared), b);
        record(awaitFuture(shared), c);
        // Nothing answers at 999 ms. At 1000 ms all three answer, and a `started` of 1 shows the
        // work ran once for three awaiters.
        clock.advance(999ms);
        EXPECT_TRUE(a.isEmpty());
        clock.advance(1ms);
        EXPECT_EQ(started, 1);
        for (const QString& outcome : {a, b, c})
            EXPECT_EQ(outcome, QString::fromLatin1(row.expected));
        // An awaiter that comes after the end gets the same answer at once.
        EXPECT_EQ(failureText([&] { EXPECT_EQ(await(awaitFuture(shared)), 42); }),
                  row.fails ? QStringLiteral("gone") : QStringLiteral("none"));
    }
}

TEST(WhenAll, AnswersInOrderAfterAllEndedOrRethrowsTheFirstFailureByPosition)
{
    VirtualClock clock;
    {
        std::vector<QCoro::Task<int>> tasks;
        tasks.push_back(valueAfter(clock, 3s, 1));
        tasks.push_back(valueAfter(clock, 1s, 2));
        tasks.push_back(valueAfter(clock, 2s, 3));
        QList<int> results;
        bool done = false;
        [](auto all, QList<int>* into, bool* ended) -> QCoro::Task<> {
            *into = co_await std::move(all);
            *ended = true;
        }(whenAll(std::move(tasks)), &results, &done);
        // The pieces end at 3 s, 1 s and 2 s. At 2 s the join still waits for the first, and the
        // results come in list order, not finish order.
        clock.advance(2s);
        EXPECT_FALSE(done);
        clock.advance(1s);
        EXPECT_TRUE(done);
        EXPECT_EQ(results, (QList<int>{1, 2, 3}));
    }
    {
        // The later-listed failure ends first; the earlier-listed one is rethrown, and
        // only once every piece has ended.
        QString outcome;
        bool slowEnded = false;
        auto slow = [&]() -> QCoro::Task<int> {
            co_await clock.sleep(5s);
            slowEnded = true;
            co_return 9;
        };
        std::vector<QCoro::Task<int>> tasks;
        tasks.push_back(failureAfter(clock, 2s, QStringLiteral("first")));
        tasks.push_back(failureAfter(clock, 1s, QStringLiteral("second")));
        tasks.push_back(invokeKeptAlive(slow));
        [](auto all, QString* into) -> QCoro::Task<> {
            try {
                co_await std::move(all);
                *into = QStringLiteral("no failure");
            } catch (const std::runtime_error& e) {
                *into = QString::fromStdString(e.what());
            }
        }(whenAll(std::move(tasks)), &outcome);
        // "second" fails at 1 s and "first" at 2 s, but nothing is answered until slow ends at 5
        // s.
        clock.advance(4s);
        EXPECT_TRUE(outcome.isEmpty());
        clock.advance(1s);
        EXPECT_TRUE(slowEnded);
        EXPECT_EQ(outcome, QStringLiteral("first"));
    }
}

TEST(WhenAll, JoinsTasksOfDifferentTypes)
{
    auto number = []() -> QCoro::Task<int> { co_return 7; };
    auto text = []() -> QCoro::Task<QString> { co_return QStringLiteral("seven"); };
    // Differently typed tasks come back as one tuple, unpacked here.
    const auto [n, t] = await(whenAll(number(), text()));
    EXPECT_EQ(n, 7);
    EXPECT_EQ(t, QStringLiteral("seven"));

    // Joining a ready future with a failed one rethrows the failure's message.
    QList<QFuture<void>> voids{readyFuture(), failedFuture<void>(std::make_exception_ptr(std::runtime_error("v")))};
    EXPECT_EQ(failureText([&] { await(whenAll(voids)); }), QStringLiteral("v"));
}

TEST(TimeLimit, AnswersTheWorkOrTheFallbackAtTheLimit)
{
    struct Row {
        const char* name;
        Clock::Duration workTakes;
        bool workFails;
        qint64 answeredAtMs;
        const char* expected;
    };
    // With a 2 s limit and a fallback of -1: work done at 1500 answers 5 at 1500, and a failure at
    // 1 s comes through at 1000. Work ending at 5 s, or failing at 3 s, is answered with -1 at
    // 2000, and the late failure is never seen.
    const Row rows[] = {
        {"in time", 1500ms, false, 1500, "5"},
        {"late", 5s, false, 2000, "-1"},
        {"fails in time", 1s, true, 1000, "failed: broken"},
        {"fails late", 3s, true, 2000, "-1"},
    };
    for (const Row& row : rows) {
        VirtualClock clock;
        QString outcome;
        qint64 answeredAt = -1;
        auto work = row.workFails ? failureAfter(clock, row.workTakes, QStringLiteral("broken"))
                                  : valueAfter(clock, row.workTakes, 5);
        [](QCoro::Task<int> limited, QString* into, qint64* at, VirtualClock* c) -> QCoro::Task<> {
            try {
                *into = QString::number(co_await std::move(limited));
            } catch (const std::runtime_error& e) {
                *into = QStringLiteral("failed: ") + QString::fromStdString(e.what());
            }
            *at = c->monotonicMs();
        }(withTimeLimit(std::move(work), 2s, -1, clock), &outcome, &answeredAt, &clock);
        clock.advance(10s);
        EXPECT_EQ(outcome, QString::fromLatin1(row.expected)) << row.name;
        EXPECT_EQ(answeredAt, row.answeredAtMs) << row.name;
        // In every row, no timer is left after ten seconds.
        EXPECT_EQ(clock.pendingTimerCount(), 0) << row.name;
    }
}

TEST(TimeLimit, LateWorkRunsOnAndItsResultIsDroppedAfterTheCallerIsGone)
{
    VirtualClock clock;
    auto owner = std::make_unique<QObject>();
    QPointer<QObject> guard = owner.get();
    bool lateWorkEnded = false;
    auto lateWork = [&]() -> QCoro::Task<QString> {
        co_await clock.sleep(5s);
        lateWorkEnded = true;
        co_return QStringLiteral("late");
    };
    QString answer;
    [](QCoro::Task<QString> limited, QPointer<QObject> self, QString* into) -> QCoro::Task<> {
        const QString value = co_await std::move(limited);
        if (self) // the caller checks its object after the await, as every caller must
            *into = value;
    }(withTimeLimit(invokeKeptAlive(lateWork), 2s, QStringLiteral("fallback"), clock), guard, &answer);

    // At the limit the fallback is answered.
    clock.advance(2s);
    EXPECT_EQ(answer, QStringLiteral("fallback"));
    owner.reset();
    // With its owner gone, the late work still runs to 5 s, and its result does not replace the
    // fallback.
    clock.advance(3s);
    EXPECT_TRUE(lateWorkEnded);
    EXPECT_EQ(answer, QStringLiteral("fallback"));
}
