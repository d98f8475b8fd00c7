#include "engine/async/SharedLoads.h"
#include "engine/async/VirtualClock.h"

#include <QCoro/QCoroFuture>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace kestrovin;
using namespace std::chrono_literals;

namespace {

// Loads of one kind: each takes `delay` of virtual time (none: it ends before its first
// pause) and answers "<key>#<n>" for its n-th start of that key, or fails.
struct Loader {
    VirtualClock clock;
    SharedLoads<int, QString> loads;
    std::map<int, int> starts;
    bool fails = false;
    std::optional<Clock::Duration> delay = 1s;

    static QCoro::Task<QString> loadOne(VirtualClock* clock, std::optional<Clock::Duration> delay, int key, int n, bool fails)
    {
        if (delay)
            co_await clock->sleep(*delay);
        if (fails)
            throw std::runtime_error("load " + std::to_string(key) + " failed");
        co_return QStringLiteral("%1#%2").arg(key).arg(n);
    }

    QFuture<QString> load(int key)
    {
        return loads.load(key, [&] { return loadOne(&clock, delay, key, ++starts[key], fails); });
    }
};

// Awaits the future in a coroutine of its own and writes down how it ended.
void record(QFuture<QString> future, QStringList* outcomes)
{
    [](QFuture<QString> shared, QStringList* into) -> QCoro::Task<> {
        try {
            into->append(co_await shared);
        } catch (const std::runtime_error& e) {
            into->append(QStringLiteral("failed: ") + QString::fromStdString(e.what()));
        }
    }(std::move(future), outcomes);
}

} // namespace

TEST(SharedLoads, CallersOfOneKeyShareOneLoadWhichIsForgottenAsItEnds)
{
    struct Row {
        const char* name;
        bool fails;
        bool endsAtOnce;
        QStringList firstRound;  // three callers of key 1
        QStringList secondRound; // one caller of key 1 after the first load ended
    };
    const Row rows[] = {
        {"a value is shared", false, false, {"1#1", "1#1", "1#1"}, {"1#2"}},
        {"a failure is shared and not kept", true, false,
         {"failed: load 1 failed", "failed: load 1 failed", "failed: load 1 failed"},
         {"failed: load 1 failed"}},
        {"a load that ends at once is not kept", false, true, {"1#1", "1#2", "1#3"}, {"1#4"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Loader loader;
        loader.fails = row.fails;
        if (row.endsAtOnce)
            loader.delay.reset();
        QStringList outcomes;
        QStringList other;
        for (int i = 0; i < 3; ++i)
            record(loader.load(1), &outcomes);
        record(loader.load(2), &other); // another key loads on its own
        EXPECT_EQ(loader.loads.contains(1), !row.endsAtOnce);
        loader.clock.advance(1s);
        EXPECT_EQ(outcomes, row.firstRound);
        EXPECT_EQ(loader.starts[2], 1);
        EXPECT_FALSE(loader.loads.contains(1));
        EXPECT_EQ(loader.loads.size(), 0);

        outcomes.clear();
        record(loader.load(1), &outcomes);
        loader.clock.advance(1s);
        EXPECT_EQ(outcomes, row.secondRound);
        EXPECT_EQ(loader.starts[1], row.endsAtOnce ? 4 : 2);
    }
}

TEST(SharedLoads, ALoadOutlivesItsOwnerAndStillAnswersItsCallers)
{
    VirtualClock clock;
    QStringList outcomes;
    {
        SharedLoads<int, QString> loads;
        record(loads.load(7, [&] { return Loader::loadOne(&clock, 1s, 7, 1, false); }), &outcomes);
    }
    clock.advance(1s);
    EXPECT_EQ(outcomes, QStringList{"7#1"});
}
