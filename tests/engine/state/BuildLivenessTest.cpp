#include "TestHolders.h"

#include "engine/async/KeptAlive.h"
#include "engine/async/Microtasks.h"
#include "engine/async/VirtualClock.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/NotifierProvider.h"
#include "engine/state/ValueProvider.h"
#include "tests/support/Await.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace std::chrono_literals;
using kestrovin::test::NumberSource;

// The shape of a holder that refreshes in the background and rebuilds itself when
// the refresh brought something new, but only while it is still current.
TEST(BuildLiveness, BackgroundWorkInvalidatesItsHolderOnlyWhileItsBuildIsCurrent)
{
    struct Row {
        const char* name;
        bool replaceBeforeTheWorkEnds;
        int expectedBuilds;
    };
    for (const Row& row : {Row{"current", false, 2}, Row{"replaced", true, 2}}) {
        VirtualClock clock;
        int builds = 0;
        QList<bool> currentAfterWork;
        AsyncProvider<int> progress(keptAlive([&](Ref ref) -> QCoro::Task<int> {
            const int build = ++builds;
            if (build == 1) {
                [](Ref self, VirtualClock* c, QList<bool>* seen) -> QCoro::Task<> {
                    co_await c->sleep(2s); // the background refresh
                    seen->append(self.isCurrent());
                    if (self.isCurrent())
                        self.invalidateSelf();
                }(ref, &clock, &currentAfterWork);
            }
            co_return build;
        }));
        Container container;
        container.listen(progress, [](const AsyncValue<int>&) {});
        if (row.replaceBeforeTheWorkEnds) {
            clock.advance(1s);
            container.invalidate(progress);
        }
        clock.advance(5s);
        EXPECT_EQ(builds, row.expectedBuilds) << row.name;
        EXPECT_EQ(currentAfterWork, QList<bool>{!row.replaceBeforeTheWorkEnds}) << row.name;
        EXPECT_EQ(container.read(progress).value(), 2) << row.name;
    }
}

// A build may not change another holder; it defers the change to a microtask that
// checks the build is still current.
TEST(BuildLiveness, AMicrotaskAfterTheBuildChangesAnotherHolderOnlyIfTheBuildIsStillCurrent)
{
    NotifierProvider<NumberSource> saved;
    NotifierProvider<NumberSource> running;
    ValueProvider<int> focus([&](Ref ref) {
        const int now = ref.watch(running);
        scheduleMicrotask([token = ref.token(), container = &ref.container(), &saved, now] {
            if (token.isCurrent())
                container->notifier(saved).set(now);
        });
        return now;
    });
    Container container;
    container.listen(focus, [](const int&) {});
    container.notifier(running).set(570); // this build is replaced at once by the next
    container.notifier(running).set(730);
    EXPECT_TRUE(test::spinUntil([&] { return container.read(saved) == 730; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(container.read(saved), 730);
}

// A listener made in a build with fire-at-once is called right after the build, so
// it may set its own holder's state.
TEST(BuildLiveness, AListenerFiredAtOnceFromABuildRunsAfterThatBuild)
{
    NotifierProvider<NumberSource> views;
    struct Queue : Notifier<QList<int>> {
        QList<int> build(Ref ref) override
        {
            ref.listen(*views, [this](const int& v) { setState(state() + QList<int>{v}); }, true);
            return {};
        }
        const NotifierProvider<NumberSource>* views = nullptr;
    };
    NotifierProvider<Queue> queue([&] {
        auto q = std::make_unique<Queue>();
        q->views = &views;
        return q;
    });
    Container container;
    EXPECT_EQ(container.read(queue), QList<int>{0});
    container.notifier(views).set(3);
    EXPECT_EQ(container.read(queue), (QList<int>{0, 3}));
}

#ifndef NDEBUG
TEST(BuildLivenessDeathTest, ChangingAnotherHolderDuringABuildIsCaughtInDebugBuilds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    NotifierProvider<NumberSource> other;
    ValueProvider<int> rude([&](Ref ref) {
        ref.read(other);
        ref.container().notifier(other).set(1);
        return 0;
    });
    EXPECT_DEATH(
        {
            Container container;
            container.read(rude);
        },
        "while another holder was building");
}
#endif
