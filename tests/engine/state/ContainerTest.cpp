/*
 * Tests for Container as it builds, caches, rebuilds and disposes ValueProvider and
 * NotifierProvider holders. The Diamond fixture checks that watch chains rebuild in dependency
 * order, once per change, and stop where a middle value is unchanged. Other tests cover read
 * without subscribing, listeners with and without fire-at-once, and listens closed with their
 * build. They also cover eager versus lazy invalidation, family members, onDispose order,
 * per-container overrides, notifier fields kept across rebuilds and self-dependency errors.
 */
#include "TestHolders.h"

#include "engine/state/Container.h"
#include "engine/state/NotifierProvider.h"
#include "engine/state/ValueProvider.h"

#include <gtest/gtest.h>

#include <map>

using namespace kestrovin;
using kestrovin::test::NumberSource;

namespace {

// A diamond: top watches left and right, both watch the source; `log` records builds.
struct Diamond {
    // Records build order; top watches right before left, so the first full build logs top, right,
    // left.
    QStringList log;
    NotifierProvider<NumberSource> source;
    ValueProvider<int> left{[this](Ref ref) {
        log << QStringLiteral("left");
        return ref.watch(source) + 1;
    }};
    ValueProvider<int> right{[this](Ref ref) {
        log << QStringLiteral("right");
        return ref.watch(source) * 10;
    }};
    ValueProvider<int> top{[this](Ref ref) {
        log << QStringLiteral("top");
        // Right first, so that build order is not just declaration order.
        const int r = ref.watch(right);
        return ref.watch(left) + r;
    }};
};

} // namespace

TEST(Container, WatchChainsRebuildInDependencyOrderOncePerChange)
{
    Diamond d;
    Container container;
    QList<int> seen;
    container.listen(d.top, [&](const int& value) { seen << value; });
    // The source starts at 0, so right is 0, left is 1 and top is 0 + 1 = 1.
    EXPECT_EQ(container.read(d.top), 1);
    EXPECT_EQ(d.log, (QStringList{"top", "right", "left"}));

    d.log.clear();
    // With source 2, left is 3 and right is 20, so top becomes 23 and the listener fires once with
    // it.
    container.notifier(d.source).set(2);
    EXPECT_EQ(d.log.size(), 3);
    EXPECT_EQ(d.log.last(), QStringLiteral("top")); // after both of its inputs, and once
    EXPECT_EQ(seen, QList<int>{23});

    // A change that leaves a middle value equal stops there.
    d.log.clear();
    // Joins while source is 2, so parity is 0 and afterParity builds once.
    ValueProvider<int> parity([&](Ref ref) { return ref.watch(d.source) % 2; });
    int parityWatcherBuilds = 0;
    ValueProvider<int> afterParity([&](Ref ref) {
        ++parityWatcherBuilds;
        return ref.watch(parity);
    });
    container.listen(afterParity, [](const int&) {});
    // 4 % 2 is still 0: parity rebuilds, but its value equals the old one, so afterParity does not
    // rebuild.
    container.notifier(d.source).set(4);
    EXPECT_EQ(parityWatcherBuilds, 1);
    EXPECT_EQ(container.read(afterParity), 0);
}

TEST(Container, ReadGivesTheCurrentValueWithoutSubscribing)
{
    NotifierProvider<NumberSource> source;
    int builds = 0;
    // ref.read takes the value without a dependency, so setting source later leaves reader unbuilt
    // and still 0.
    ValueProvider<int> reader([&](Ref ref) {
        ++builds;
        return ref.read(source);
    });
    Container container;
    container.listen(reader, [](const int&) {});
    container.notifier(source).set(5);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(container.read(reader), 0);
    // Only this explicit invalidate picks up the 5.
    container.invalidate(reader);
    EXPECT_EQ(container.read(reader), 5);
    // A dirty holder rebuilds before it is read.
    ValueProvider<int> lazy([&](Ref ref) { return ref.watch(source) * 2; });
    EXPECT_EQ(container.read(lazy), 10);
    // lazy has no listener; the change only marks it dirty, and this read rebuilds it to 6 * 2.
    container.notifier(source).set(6);
    EXPECT_EQ(container.read(lazy), 12);
}

TEST(Container, ListenersWithAndWithoutFireAtOnce)
{
    NotifierProvider<NumberSource> source;
    Container container;
    struct Row {
        bool fireImmediately;
        QList<int> expected;
    };
    // With fire-at-once the listener first gets the current 0; in both rows the repeated 1 is
    // skipped and the 3 set after close is not heard.
    for (const Row& row : {Row{false, {1, 2}}, Row{true, {0, 1, 2}}}) {
        Container fresh;
        QList<int> seen;
        Subscription subscription = fresh.listen(source, [&](const int& v) { seen << v; }, row.fireImmediately);
        fresh.notifier(source).set(1);
        fresh.notifier(source).set(1); // equal: not a new value
        fresh.notifier(source).set(2);
        subscription.close();
        EXPECT_FALSE(subscription.isOpen());
        fresh.notifier(source).set(3);
        EXPECT_EQ(seen, row.expected) << row.fireImmediately;
    }
}

TEST(Container, AListenMadeInABuildClosesWhenThatBuildIsReplaced)
{
    NotifierProvider<NumberSource> source;
    NotifierProvider<NumberSource> trigger;
    QStringList heard;
    ValueProvider<int> listener([&](Ref ref) {
        const int generation = ref.watch(trigger);
        // Each build captures its own generation, so every entry names the listen that heard it;
        // 0:2 never appears because the first listen closed with its build.
        ref.listen(source, [&heard, generation](const int& v) { heard << QStringLiteral("%1:%2").arg(generation).arg(v); });
        return generation;
    });
    Container container;
    container.listen(listener, [](const int&) {});
    container.notifier(source).set(1);
    container.notifier(trigger).set(7); // rebuild: the first listen closes
    container.notifier(source).set(2);
    EXPECT_EQ(heard, (QStringList{"0:1", "7:2"}));
}

TEST(Container, InvalidationRebuildsObservedHoldersAtOnceAndOthersAtTheirNextRead)
{
    int counter = 0;
    int builds = 0;
    ValueProvider<int> counted([&](Ref) {
        ++builds;
        return ++counter;
    });
    struct Row {
        bool observed;
        int buildsAfterInvalidate;
    };
    // An observed holder rebuilds during invalidate, giving 2 builds; an unobserved one waits, and
    // the following read brings both rows to 2.
    for (const Row& row : {Row{true, 2}, Row{false, 1}}) {
        builds = 0;
        Container container;
        Subscription subscription;
        if (row.observed)
            subscription = container.listen(counted, [](const int&) {});
        else
            container.read(counted);
        container.invalidate(counted);
        EXPECT_EQ(builds, row.buildsAfterInvalidate) << row.observed;
        container.read(counted);
        EXPECT_EQ(builds, 2) << row.observed;
    }
}

TEST(Container, FamilyMembersAreKeptAndInvalidationNeverCreatesThem)
{
    std::map<int, int> builds;
    ValueFamily<QString> names([&](Ref, int appId) {
        ++builds[appId];
        return QStringLiteral("game %1").arg(appId);
    });
    Container container;
    EXPECT_FALSE(container.exists(names(570)));
    // Invalidating a member that was never read does not create it.
    container.invalidate(names(570));
    EXPECT_FALSE(container.exists(names(570)));

    EXPECT_EQ(container.read(names(570)), QStringLiteral("game 570"));
    EXPECT_EQ(container.read(names(570)), QStringLiteral("game 570"));
    // Two reads of one member share a single build.
    EXPECT_EQ(builds[570], 1);
    EXPECT_TRUE(container.exists(names(570)));
    EXPECT_FALSE(container.exists(names(730)));

    // Whole-family invalidation: 5,000 unobserved members cost no build until read.
    for (int appId = 1; appId <= 5000; ++appId)
        container.read(names(appId));
    builds.clear();
    // Marks all 5,000 members dirty without rebuilding any; only names(42), read afterwards,
    // builds again, and the unread 9999 is still not created.
    container.invalidateFamily(names);
    EXPECT_TRUE(builds.empty());
    EXPECT_FALSE(container.exists(names(9999)));
    container.read(names(42));
    EXPECT_EQ(builds, (std::map<int, int>{{42, 1}}));
}

TEST(Container, OnDisposeRunsBeforeEveryRebuildAndAtDisposalInOrder)
{
    QStringList log;
    NotifierProvider<NumberSource> source;
    ValueProvider<int> holder([&](Ref ref) {
        const int value = ref.watch(source);
        log << QStringLiteral("build %1").arg(value);
        // Dispose callbacks run in registration order, a then b, first before the rebuild for 1
        // and again when the container is destroyed at the end of the block.
        ref.onDispose([&log, value] { log << QStringLiteral("dispose %1 a").arg(value); });
        ref.onDispose([&log, value] { log << QStringLiteral("dispose %1 b").arg(value); });
        return value;
    });
    {
        Container container;
        container.listen(holder, [](const int&) {});
        container.notifier(source).set(1);
    }
    EXPECT_EQ(log, (QStringList{"build 0", "dispose 0 a", "dispose 0 b", "build 1", "dispose 1 a", "dispose 1 b"}));
}

TEST(Container, OverridesReplaceHoldersAndFamilies)
{
    ValueProvider<QString> greeting([](Ref) { return QStringLiteral("real"); });
    ValueFamily<int> doubled([](Ref, int appId) { return appId * 2; });
    NotifierProvider<NumberSource> source;
    // Combines greeting with doubled(3): the real holders give real6, the overrides fake and 3 *
    // 100.
    ValueProvider<QString> user([&](Ref ref) { return ref.watch(greeting) + QString::number(ref.watch(doubled(3))); });

    Container real;
    EXPECT_EQ(real.read(user), QStringLiteral("real6"));

    // Overrides belong to this container only, so real still reads the source's start of 0 while
    // faked reads 9.
    Container faked(Overrides()
                        .add(greeting, ValueProvider<QString>([](Ref) { return QStringLiteral("fake"); }))
                        .addFamily(doubled, ValueFamily<int>([](Ref, int appId) { return appId * 100; }))
                        .add(source, NotifierProvider<NumberSource>([] {
                            auto n = std::make_unique<NumberSource>();
                            n->start = 9;
                            return n;
                        })));
    EXPECT_EQ(faked.read(user), QStringLiteral("fake300"));
    EXPECT_EQ(faked.read(source), 9);
    EXPECT_EQ(real.read(source), 0);
}

TEST(Container, NotifierFieldsSurviveRebuildsAndSetStateReachesWatchersAtOnce)
{
    NotifierProvider<NumberSource> trigger;
    // rebuilds lives on the notifier object, which persists across rebuilds, so it counts every
    // build of this holder.
    struct Tally : Notifier<int> {
        int build(Ref ref) override
        {
            ++rebuilds;
            return ref.watch(*trigger) * 100 + rebuilds;
        }
        const NotifierProvider<NumberSource>* trigger = nullptr;
        int rebuilds = 0;
    };
    NotifierProvider<Tally> tally([&] {
        auto t = std::make_unique<Tally>();
        t->trigger = &trigger;
        return t;
    });
    ValueProvider<int> watcher([&](Ref ref) { return ref.watch(tally) + 1000; });
    Container container;
    container.listen(watcher, [](const int&) {});
    // The trigger starts at 0, so Tally's first build gives 0 * 100 + 1, and watcher adds 1000.
    EXPECT_EQ(container.read(watcher), 1001);
    container.notifier(trigger).set(2);
    // Setting the trigger to 2 rebuilds Tally a second time: 2 * 100 + 2.
    EXPECT_EQ(container.read(tally), 202);
    // setState skips build, and watcher already sees 5 + 1000 at the next read.
    container.notifier(tally).setState(5);
    EXPECT_EQ(container.read(watcher), 1005);
}

TEST(Container, AHolderThatDependsOnItselfIsAClearError)
{
    // Filled in after construction because the build must name the holder it belongs to.
    ValueProvider<int>* self = nullptr;
    ValueProvider<int> loop([&](Ref ref) { return ref.watch(*self); });
    self = &loop;
    Container container;
    // Watching itself during its own build makes the read throw HolderStateError rather than
    // recurse.
    EXPECT_THROW(container.read(loop), HolderStateError);
}
