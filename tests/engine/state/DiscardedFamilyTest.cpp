/*
 * Tests for DiscardedFamily members, which live only while something listens to them or watches
 * them. Each gated build parks on a QPromise that the test fulfils by app id, and it counts its
 * disposal in the shared Gates. The fixture points the global gates at its own instance for each
 * test, then clears it. The tests check that a member goes with its last listener, that a late
 * result is dropped after disposal, and that a watched member goes with its watcher.
 */
#include "engine/state/AsyncProvider.h"
#include "engine/state/Container.h"
#include "engine/state/DiscardedFamily.h"
#include "engine/state/ValueProvider.h"
#include "tests/support/Await.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include <map>

using namespace kestrovin;

namespace {

// Per app id: a promise the test fulfils, and whether the member's dispose step ran.
struct Gates {
    // Each build replaces the promise for its app id, so fulfil completes the latest build's gate.
    std::map<int, std::shared_ptr<QPromise<int>>> promises;
    std::map<int, int> disposed;
    int builds = 0;
};

// A global because gatedBuild is a free function used by a namespace-scope family; only valid
// between SetUp and TearDown.
Gates* gates = nullptr;

QCoro::Task<int> gatedBuild(Ref ref, int appId)
{
    ++gates->builds;
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    gates->promises[appId] = promise;
    // Counts disposals per app id, so a test can see a discarded member's dispose step ran exactly
    // once.
    ref.onDispose([appId] { ++gates->disposed[appId]; });
    co_return co_await promise->future();
}

const DiscardedFamily<AsyncProvider<int>> gatedProvider(gatedBuild);

// A discarded member that watches another: both live while the outer one is listened to.
const DiscardedFamily<ValueProvider<int>> watchingProvider([](Ref ref, int appId) {
    const AsyncValue<int> value = ref.watch(gatedProvider(appId));
    // -1 while the gated member is still loading.
    return value.hasValue() ? value.value() : -1;
});

class DiscardedFamilyTest : public ::testing::Test {
protected:
    void SetUp() override { gates = &m_gates; }
    void TearDown() override { gates = nullptr; }
    void fulfil(int appId, int value)
    {
        // map::at throws if no build for this app id has run yet.
        auto promise = m_gates.promises.at(appId);
        promise->addResult(value);
        promise->finish();
    }
    Gates m_gates;
};

} // namespace

TEST_F(DiscardedFamilyTest, MemberGoesWithItsLastListener)
{
    Container container;
    Subscription first = container.listen(gatedProvider(1), [](const AsyncValue<int>&) {});
    Subscription second = container.listen(gatedProvider(1), [](const AsyncValue<int>&) {});
    fulfil(1, 10);
    ASSERT_TRUE(test::spinUntil([&] { return container.read(gatedProvider(1)).hasValue(); }));
    EXPECT_EQ(container.read(gatedProvider(1)).value(), 10);

    // Closing one of two listeners keeps the member undisposed; closing the last removes and
    // disposes it.
    first.close();
    EXPECT_TRUE(container.exists(gatedProvider(1)));
    EXPECT_EQ(m_gates.disposed[1], 0);
    second.close();
    EXPECT_FALSE(container.exists(gatedProvider(1)));
    EXPECT_EQ(m_gates.disposed[1], 1);

    // The next use makes a fresh member.
    Subscription again = container.listen(gatedProvider(1), [](const AsyncValue<int>&) {});
    // The earlier member was discarded, so this listen starts a second build that loads again.
    EXPECT_EQ(m_gates.builds, 2);
    EXPECT_TRUE(container.read(gatedProvider(1)).isLoading());
    again.close();
}

TEST_F(DiscardedFamilyTest, LateResultOfADiscardedMemberIsDropped)
{
    Container container;
    std::vector<int> heard;
    Subscription listening = container.listen(gatedProvider(2), [&](const AsyncValue<int>& value) {
        if (value.hasValue())
            heard.push_back(value.value());
    });
    auto future = container.future(gatedProvider(2));
    // Closing the only listener discards the member while its build still waits on the promise.
    listening.close();
    EXPECT_FALSE(container.exists(gatedProvider(2)));
    fulfil(2, 20);
    // The fulfilment comes too late: the earlier future fails with HolderStateError and the
    // listener heard nothing.
    EXPECT_THROW(test::await([](QFuture<int> f) -> QCoro::Task<int> { co_return co_await f; }(future)),
                 HolderStateError);
    QCoreApplication::processEvents();
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(container.exists(gatedProvider(2)));
}

TEST_F(DiscardedFamilyTest, WatchedMemberGoesWithItsWatcher)
{
    Container container;
    Subscription outer = container.listen(watchingProvider(7), [](const int&) {});
    // Listening to the watcher alone creates the watched member too.
    EXPECT_TRUE(container.exists(gatedProvider(7)));
    fulfil(7, 70);
    ASSERT_TRUE(test::spinUntil([&] { return container.read(watchingProvider(7)) == 70; }));
    outer.close();
    EXPECT_FALSE(container.exists(watchingProvider(7)));
    EXPECT_FALSE(container.exists(gatedProvider(7)));
    EXPECT_EQ(m_gates.disposed[7], 1);
    // Closing the outer listener removes both members, leaving the container empty.
    EXPECT_EQ(container.elementCount(), 0u);
}
