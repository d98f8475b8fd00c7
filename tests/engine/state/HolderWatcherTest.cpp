/*
 * Tests for HolderWatcher, which runs a callback that reads holders through watch and reruns it
 * after any of them changes. Changes are batched into one refresh per event loop turn. Holders not
 * watched in the latest refresh are let go. Watchers are parented to a widget and stop with it.
 */
#include "TestHolders.h"

#include "engine/state/HolderWatcher.h"
#include "engine/state/ValueProvider.h"
#include "tests/support/Await.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace kestrovin;
using kestrovin::test::NumberSource;

TEST(HolderWatcher, RefreshesOncePerEventLoopTurnAfterWatchedHoldersChange)
{
    NotifierProvider<NumberSource> a;
    NotifierProvider<NumberSource> b;
    Container container;
    QWidget widget;
    QList<int> shown;
    HolderWatcher* watcher = nullptr;
    // Declared first because the callback reads the watcher by reference; the widget is its parent
    // and frees it.
    watcher = new HolderWatcher(container, [&] { shown << watcher->watch(a) + watcher->watch(b); }, &widget);
    watcher->refreshNow();
    // refreshNow runs the callback at once; it watches both holders and shows 0 + 0.
    EXPECT_EQ(shown, QList<int>{0});

    container.notifier(a).set(1);
    container.notifier(b).set(10);
    container.notifier(a).set(2);
    EXPECT_EQ(shown, QList<int>{0}); // not before the event loop turns
    QCoreApplication::processEvents();
    // Three changes collapse into one refresh after one turn, showing the final 2 + 10.
    EXPECT_EQ(shown, (QList<int>{0, 12}));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.size(), 2);
}

TEST(HolderWatcher, StopsWithItsWidget)
{
    NotifierProvider<NumberSource> a;
    Container container;
    int refreshes = 0;
    {
        QWidget widget;
        // Both watchers are children of the widget and go with it at the end of the block.
        auto* watcher = new HolderWatcher(container, [&] {}, &widget);
        watcher->watch(a);
        auto* collecting = new HolderWatcher(container, [&]() { ++refreshes; }, &widget);
        collecting->refreshNow();
        container.notifier(a).set(1);
    }
    QCoreApplication::processEvents();
    // Only the refreshNow call counted; no refresh ran after the widget was gone.
    EXPECT_EQ(refreshes, 1);
    container.notifier(a).set(2); // no listener left to call into a freed watcher
}

TEST(HolderWatcher, KeepsTheHoldersWatchedAgainAndLetsGoOfTheOthers)
{
    NotifierProvider<NumberSource> a;
    NotifierProvider<NumberSource> b;
    Container container;
    QWidget widget;
    bool watchB = true;
    int refreshes = 0;
    HolderWatcher* watcher = nullptr;
    watcher = new HolderWatcher(container, [&] {
        ++refreshes;
        watcher->watch(a);
        if (watchB)
            watcher->watch(b);
    }, &widget);
    watcher->refreshNow();
    // Counts the distinct holders watched in the last refresh.
    EXPECT_EQ(watcher->watchedCount(), 2u);

    watchB = false;
    container.notifier(a).set(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 2);
    // The second refresh skipped b, so b was let go.
    EXPECT_EQ(watcher->watchedCount(), 1u);
    container.notifier(b).set(5); // no longer watched
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 2);
    container.notifier(a).set(2); // still watched, through the listener of the first run
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 3);
}
