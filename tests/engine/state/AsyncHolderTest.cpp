/*
 * Tests for AsyncProvider holders running in a Container, where every build sleeps on a
 * VirtualClock, so nothing finishes until the test advances the clock. ScriptedLoader scripts each
 * build's delay and answer. It also records whether each build was still current when its sleep
 * ended. Listeners or reads turn states into text, which the tests compare with expected
 * sequences. The tests cover a value kept through reloads and errors, reload versus refresh, stale
 * builds that must not publish, futures shared by many awaiters, pending builds dropped with their
 * container, and a build that answers without suspending.
 */
#include "TestHolders.h"

#include "engine/async/KeptAlive.h"
#include "engine/async/VirtualClock.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/NotifierProvider.h"
#include "engine/state/ValueProvider.h"
#include "tests/support/Await.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrovin;
using namespace std::chrono_literals;
using kestrovin::test::NumberSource;

namespace {

// A loader whose every build takes `delays[build]` of virtual time and answers
// `answers[build]`; an empty answer fails.
struct ScriptedLoader {
    // Each build sleeps on this clock, so a build started at 0s with a 3s delay ends only at the
    // first advance that passes 3s.
    VirtualClock clock;
    QList<Clock::Duration> delays;
    QStringList answers;
    // Counts builds started; the value before the increment picks the delay and answer, so the
    // first build uses index 0.
    int builds = 0;
    // One entry per build that finished sleeping, in the order they finished, which need not be
    // the order they started.
    QList<bool> stillCurrentAtEnd;

    AsyncProvider<QString> holder{keptAlive([this](Ref ref) -> QCoro::Task<QString> {
        const int build = builds++;
        // A build past the end of delays sleeps 1s.
        co_await clock.sleep(delays.value(build, 1s));
        stillCurrentAtEnd << ref.isCurrent();
        // QStringList::value returns an empty string past the end, so an unscripted build also
        // throws.
        const QString answer = answers.value(build);
        if (answer.isEmpty())
            throw std::runtime_error("load failed");
        co_return answer;
    })};
};

// Flattens a state to text: loading or ready, then any kept value and an error flag, which may
// both appear.
QString describe(const AsyncValue<QString>& state)
{
    QString text = state.isLoading() ? QStringLiteral("loading") : QStringLiteral("ready");
    if (state.hasValue())
        text += QStringLiteral(" value=") + state.value();
    if (state.hasError())
        text += QStringLiteral(" error");
    return text;
}

} // namespace

TEST(AsyncHolder, KeepsItsLastValueWhileReloadingAndAfterAnError)
{
    ScriptedLoader loader;
    loader.answers = {QStringLiteral("one"), QString(), QStringLiteral("three")};
    Container container;
    QStringList states;
    // The true argument fires the listener with the initial state at once, which is why the list
    // starts with a bare loading.
    container.listen(loader.holder, [&](const AsyncValue<QString>& v) { states << describe(v); }, true);

    loader.clock.advance(1s);
    container.invalidate(loader.holder);
    loader.clock.advance(1s);
    container.invalidate(loader.holder);
    loader.clock.advance(1s);
    // The empty second answer fails, yet value=one stays beside the error; the third build clears
    // the error.
    EXPECT_EQ(states, (QStringList{"loading", "ready value=one", "loading value=one", "ready value=one error",
                                   "loading value=one error", "ready value=three"}));
}

TEST(AsyncHolder, TellsAReloadAfterAnInputChangedFromARefresh)
{
    // Steps: "set" changes the watched number, "invalidate" refreshes the holder,
    // "wait" lets the pending build end (0 fails, any other number answers itself),
    // "future" replaces the watched future's build.
    struct Row {
        const char* name;
        QStringList steps;
        QString expected; // the state after the last step
    };
    // isReloading is checked before isRefreshing, so these rows show that a changed input wins
    // over an invalidation in either order, and that rebuilding the watched upstream counts as a
    // reload.
    const Row rows[] = {
        {"first load", {}, "loading"},
        {"value", {"wait"}, "ready value"},
        {"refresh of a value", {"wait", "invalidate"}, "refreshing value"},
        {"reload of a value", {"wait", "set"}, "reloading value"},
        {"reload of a failure", {"set0", "wait", "set"}, "reloading error"},
        {"refresh of a failure", {"set0", "wait", "invalidate"}, "refreshing error"},
        {"refresh during a reload", {"wait", "set", "invalidate"}, "reloading value"},
        {"reload during a refresh", {"wait", "invalidate", "set"}, "reloading value"},
        {"value after a reload", {"wait", "set", "wait"}, "ready value"},
        {"failure after a reload", {"wait", "set0", "wait"}, "ready value error"},
        {"refresh after a reload ended", {"wait", "set", "wait", "invalidate"}, "refreshing value"},
        {"watched future rebuilt", {"wait", "future"}, "reloading value"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VirtualClock clock;
        NotifierProvider<NumberSource> source;
        AsyncProvider<int> upstream(keptAlive([](Ref) -> QCoro::Task<int> { co_return 1; }));
        // Each build sleeps 1s before awaiting upstream, whose build finishes without suspending,
        // so a single wait ends it.
        AsyncProvider<int> holder(keptAlive([&](Ref ref) -> QCoro::Task<int> {
            const int number = ref.watch(source);
            QFuture<int> before = ref.watchFuture(upstream);
            co_await clock.sleep(1s);
            co_await before;
            if (number == 0)
                throw std::runtime_error("load failed");
            co_return number;
        }));
        Container container;
        container.notifier(source).set(5);
        container.listen(holder, [](const AsyncValue<int>&) {});
        // Set steps give 6, 7 and so on, so only set0 makes a build throw.
        int next = 6;
        for (const QString& step : row.steps) {
            if (step == "set")
                container.notifier(source).set(next++);
            else if (step == "set0")
                container.notifier(source).set(0);
            else if (step == "invalidate")
                container.invalidate(holder);
            else if (step == "future")
                container.invalidate(upstream);
            else if (step == "wait")
                clock.advance(1s);
        }
        const AsyncValue<int> state = container.read(holder);
        QString text = state.isReloading()    ? QStringLiteral("reloading")
                       : state.isRefreshing() ? QStringLiteral("refreshing")
                       : state.isLoading()    ? QStringLiteral("loading")
                                              : QStringLiteral("ready");
        if (state.hasValue())
            text += QStringLiteral(" value");
        if (state.hasError())
            text += QStringLiteral(" error");
        EXPECT_EQ(text, row.expected);
        clock.advance(10s); // every build still waiting ends while its container lives
    }
}

TEST(AsyncHolder, AnOlderBuildEndingAfterANewerOneDoesNotPublish)
{
    ScriptedLoader loader;
    // The first build ends at 3s; the second, started by the invalidate at 0s, ends at 1s, so the
    // older one finishes last.
    loader.delays = {3s, 1s};
    loader.answers = {QStringLiteral("old"), QStringLiteral("new")};
    Container container;
    QStringList values;
    // No fire-at-once and loading states are skipped, so only published values reach the list.
    container.listen(loader.holder, [&](const AsyncValue<QString>& v) {
        if (!v.isLoading())
            values << v.value();
    });
    const QFuture<QString> firstFuture = container.future(loader.holder);
    container.invalidate(loader.holder); // second build while the first still runs
    loader.clock.advance(5s);
    EXPECT_EQ(values, QStringList{"new"});
    EXPECT_EQ(container.read(loader.holder).value(), QStringLiteral("new"));
    // The older build learnt it was replaced; its awaiters got the newer result.
    EXPECT_EQ(loader.stillCurrentAtEnd, (QList<bool>{true, false}));
    EXPECT_EQ(firstFuture.result(), QStringLiteral("new"));
}

TEST(AsyncHolder, ThreeCallersAwaitTheFutureAndANewBuildIsAChangeForItsWatchers)
{
    ScriptedLoader loader;
    loader.answers = {QStringLiteral("a"), QStringLiteral("b")};
    Container container;
    int dependentBuilds = 0;
    // Awaiting through watchFuture makes the dependent rebuild whenever the holder's future is
    // replaced.
    AsyncProvider<QString> dependent(keptAlive([&](Ref ref) -> QCoro::Task<QString> {
        ++dependentBuilds;
        const QString upstream = co_await ref.watchFuture(loader.holder);
        co_return upstream + QStringLiteral("!");
    }));
    container.listen(dependent, [](const AsyncValue<QString>&) {});

    QStringList results;
    // All three invocations await the same pending build, so all get a from one build.
    auto awaiter = [&]() -> QCoro::Task<> { results << co_await container.future(loader.holder); };
    invokeKeptAlive(awaiter);
    invokeKeptAlive(awaiter);
    invokeKeptAlive(awaiter);
    loader.clock.advance(1s);
    EXPECT_EQ(results, (QStringList{"a", "a", "a"}));
    EXPECT_EQ(container.read(dependent).value(), QStringLiteral("a!"));
    EXPECT_EQ(dependentBuilds, 1);

    container.invalidate(loader.holder);
    EXPECT_EQ(dependentBuilds, 2); // the new future counts as a change at once
    loader.clock.advance(1s);
    EXPECT_EQ(container.read(dependent).value(), QStringLiteral("b!"));
}

TEST(AsyncHolder, AFailureReachesEveryAwaiterOfTheFuture)
{
    ScriptedLoader loader;
    Container container;
    int failures = 0;
    // No answers are scripted, so the only build throws and each of the three awaiters catches
    // that one failure.
    auto awaiter = [&]() -> QCoro::Task<> {
        try {
            co_await container.future(loader.holder);
        } catch (const std::runtime_error&) {
            ++failures;
        }
    };
    invokeKeptAlive(awaiter);
    invokeKeptAlive(awaiter);
    invokeKeptAlive(awaiter);
    loader.clock.advance(1s);
    EXPECT_EQ(failures, 3);
}

TEST(AsyncHolder, ABuildPendingWhenTheContainerGoesIsDroppedAndItsAwaitersFail)
{
    ScriptedLoader loader;
    bool awaiterFailed = false;
    {
        Container container;
        // The coroutine starts at once and suspends on the future, which it takes by value, so the
        // future stays with it after the block ends.
        [](QFuture<QString> future, bool* failed) -> QCoro::Task<> {
            try {
                co_await future;
            } catch (const HolderStateError&) {
                *failed = true;
            }
        }(container.future(loader.holder), &awaiterFailed);
    }
    // The clock outlives the container, so this advance wakes the dropped build, which then finds
    // itself no longer current.
    loader.clock.advance(1s);
    // spinUntil keeps polling until the awaiter's catch has run, instead of checking once.
    EXPECT_TRUE(test::spinUntil([&] { return awaiterFailed; }));
    EXPECT_EQ(loader.stillCurrentAtEnd, QList<bool>{false});
}

TEST(AsyncHolder, ASynchronousAnswerIsReadyAtTheFirstRead)
{
    // The coroutine returns without suspending and nothing listens; the test expects a plain read
    // to see the value, not a loading state.
    AsyncProvider<int> immediate([](Ref) -> QCoro::Task<int> { co_return 4; });
    Container container;
    const AsyncValue<int> state = container.read(immediate);
    ASSERT_TRUE(state.hasValue());
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.value(), 4);
}
