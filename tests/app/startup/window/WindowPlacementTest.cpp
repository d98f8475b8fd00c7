/*
 * Drives setUpWindowPlacement through the harness's fake window control and virtual clock in four
 * groups: restoring at start-up, checking the restored geometry after the first frame, capturing
 * later moves into the store, and closing. A test seeds a saved placement, runs set-up to its end,
 * then advances virtual time. It then compares the fake's recorded calls and applied bounds, the
 * store's written records and the captured log. Tests that loop over rows first reset what earlier
 * rows changed, because one fixture serves every row. The last test exercises CloseFlusher alone,
 * with its own clock and log sink.
 */
#include "app/startup/window/CloseFlusher.h"
#include "app/startup/window/WindowPlacement.h"
#include "engine/async/KeptAlive.h"
#include "tests/app/startup/window/WindowPlacementHarness.h"
#include "tests/app/startup/window/WindowPlacementHarness.h"
#include "tests/support/Await.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// Warning text expected once for every check that re-applies the saved bounds.
const QString drifted = QStringLiteral("window did not keep its restored geometry; re-applying");

class WindowPlacement : public WindowPlacementHarness {};

} // namespace

// --- start-up -------------------------------------------------------------------------

TEST_F(WindowPlacement, StartUpRestoresThenListensThenTurnsClosePreventionOn)
{
    // Only the bounds are given, so the record is saved as not maximized.
    seed(savedPlacement(WindowBounds{100, 200, 800, 600}));
    setUpPlacement();

    EXPECT_EQ(window.calls, (QStringList{"ensureInitialized", "getAllDisplays", "getPrimaryDisplay", "setBounds",
                                         "setPreventClose:true"}));
    EXPECT_EQ(window.applied, (QList<WindowBounds>{{100, 200, 800, 600}}));
    EXPECT_TRUE(messages(LogLevel::error).isEmpty());
}

TEST_F(WindowPlacement, NothingSavedGivesTheDefaultCentredOnThePrimaryDisplay)
{
    window.displays = {FakeWindowControl::display(7, -1920, 0, 1920, 1080), FakeWindowControl::display(3, 0, 25, 1440, 875)};
    window.primaryDisplay = FakeWindowControl::display(3, 0, 25, 1440, 875);
    setUpPlacement();
    // Centred in the primary's area: x = 0 + (1440 − 1280) / 2 = 80 and y = 25 + (875 − 720) / 2 =
    // 102.5. The display at −1920 is ignored.
    EXPECT_EQ(window.applied, (QList<WindowBounds>{{80, 102.5, 1280, 720}}));
}

TEST_F(WindowPlacement, DisplaysReportingNoVisibleAreaUseTheirFullSizeAtTheOrigin)
{
    // The map has no x or y and no visible-area keys, so the area becomes (0, 0, 1600, 1000). It
    // is marked primary because its id matches the primary display's id.
    window.displays = {QVariantMap{{"id", 1}, {"width", 1600}, {"height", 1000}}};
    window.primaryDisplay = QVariantMap{{"id", 1}};
    const QList<DisplayArea> displays = await(queryDisplays());
    EXPECT_EQ(displays, (QList<DisplayArea>{{{0, 0, 1600, 1000}, true}}));
}

TEST_F(WindowPlacement, StartUpFailsWhenTheWindowControlCannotStart)
{
    struct Row {
        const char* failing;
        QStringList calls;
    };
    // A failing ensureInitialized stops the set-up before any display query. A failing
    // setPreventClose comes only after the whole restore has run, and both rows must end in an
    // error.
    const Row rows[] = {
        {"ensureInitialized", {"ensureInitialized"}},
        {"setPreventClose",
         {"ensureInitialized", "getAllDisplays", "getPrimaryDisplay", "setBounds", "setPreventClose:true"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failing);
        window.failing = {row.failing};
        window.calls.clear();
        const auto outcome = startSetUp();
        ASSERT_TRUE(outcome->done);
        EXPECT_TRUE(outcome->error);
        EXPECT_EQ(window.calls, row.calls);
    }
}

TEST_F(WindowPlacement, AFailedRestoreIsLoggedAndStartUpGoesOn)
{
    struct Row {
        const char* why;
        std::function<void(FakeWindowControl&)> arrange;
        int waitMs;
    };
    const QVariant primary = window.primaryDisplay;
    // Every failure inside the restore ends in the same single error line, and set-up still turns
    // close prevention on. The hanging row shows the display query has a 2 s limit.
    const Row rows[] = {
        {"display query fails", [](FakeWindowControl& w) { w.failing = {"getAllDisplays"}; }, 0},
        {"no primary display", [](FakeWindowControl& w) { w.primaryDisplay = QVariant(); }, 0},
        {"display query hangs past 2 s", [](FakeWindowControl& w) { w.hanging = {"getPrimaryDisplay"}; }, 2000},
        {"setting the bounds fails", [](FakeWindowControl& w) { w.failing = {"setBounds"}; }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The fixture is shared by all rows, so state left by the previous row is cleared first.
        log->clear();
        window.calls.clear();
        window.failing.clear();
        window.hanging.clear();
        window.primaryDisplay = primary;
        row.arrange(window);
        const auto outcome = startSetUp();
        // One millisecond short of the limit the set-up is still waiting; the last millisecond
        // ends it.
        if (row.waitMs > 0) {
            advance(row.waitMs - 1);
            EXPECT_FALSE(outcome->done);
            advance(1);
        }
        ASSERT_TRUE(outcome->done);
        EXPECT_FALSE(outcome->error);
        EXPECT_EQ(messages(LogLevel::error), QStringList{"window placement restore failed"});
        EXPECT_TRUE(window.calls.contains("setPreventClose:true"));
        // Frees the call left hanging so it cannot answer during the next row.
        window.releaseHanging();
        drain();
    }
}

TEST_F(WindowPlacement, ErrorLinesCarryTheErrorAndAStackTrace)
{
    window.failing = {"getAllDisplays"};
    setUpPlacement();
    const auto records = log->records();
    ASSERT_EQ(records.size(), 1u);
    // The single record keeps the error from the failing call, not only the message text.
    EXPECT_EQ(describeError(records[0].error), "failed: getAllDisplays failed");
    EXPECT_FALSE(records[0].stackTrace.isEmpty());
}

// --- verification after the first frame ----------------------------------------------

TEST_F(WindowPlacement, VerificationChecksThreeTimes250MsApartAndLeavesAWindowInTolerance)
{
    seed(savedPlacement(WindowBounds{100, 200, 800, 600}));
    // A 3-pixel difference in each value is inside the tolerance, so nothing is re-applied or
    // logged.
    window.drift = {3, -3, 3, -3};
    setUpPlacement();
    EXPECT_EQ(window.count("getBounds"), 0) << "nothing is checked before the first frame";

    // Each pair is (ms to advance, getBounds count afterwards). The checks fall at +0, +250 and
    // +500 after the first frame, and a further 1000 ms adds none.
    const std::pair<int, int> timeline[] = {{0, 1}, {249, 1}, {1, 2}, {249, 2}, {1, 3}, {1000, 3}};
    for (const auto& [ms, checks] : timeline) {
        advance(ms);
        EXPECT_EQ(window.count("getBounds"), checks) << "at +" << clock.monotonicMs();
    }
    EXPECT_EQ(window.count("setBounds"), 1);
    EXPECT_TRUE(log->messages().isEmpty());
    // The window is visible by default, so visibility is queried once and show is not called.
    EXPECT_EQ(window.count("isVisible"), 1);
    EXPECT_EQ(window.count("show"), 0);
    EXPECT_EQ(window.count("maximize"), 0);
}

TEST_F(WindowPlacement, AWindowFivePixelsOffInAnyValueIsReappliedAtEachCheck)
{
    // A 5-pixel difference in a single value is enough to re-apply. Set beside the 3-pixel case
    // above, the tolerance lies between 3 and 5.
    const WindowBounds drifts[] = {{5, 0, 0, 0}, {0, -5, 0, 0}, {0, 0, 5, 0}, {0, 0, 0, -5}};
    for (const WindowBounds& drift : drifts) {
        log->clear();
        window.applied.clear();
        window.drift = drift;
        seed(savedPlacement(WindowBounds{100, 200, 800, 600}));
        setUpPlacement();
        advance(0); // the window is shown and the first check runs
        advance(1000);
        EXPECT_EQ(messages(LogLevel::warning), (QStringList{drifted, drifted, drifted}));
        // One apply at start-up plus one re-apply at each of the three checks gives four.
        EXPECT_EQ(window.applied, QList<WindowBounds>(4, WindowBounds{100, 200, 800, 600}));
    }
}

TEST_F(WindowPlacement, AHiddenWindowIsShownAtItsPlaceThenChecked)
{
    seed(savedPlacement(WindowBounds{100, 200, 800, 600}));
    window.visible = false;
    setUpPlacement();
    EXPECT_FALSE(window.visible) << "hidden until start-up has handed over the app's view";
    advance(0);
    EXPECT_TRUE(window.visible) << "shown on the next turn, not after the checks";
    advance(1000);
    const int shown = int(window.calls.indexOf("show"));
    ASSERT_GE(shown, 0);
    // The window is shown right after the visibility query, and the first check follows the show
    // directly.
    EXPECT_EQ(window.calls.mid(shown - 2, 3), (QStringList{"setPreventClose:true", "isVisible", "show"}));
    EXPECT_EQ(window.calls.indexOf("getBounds"), shown + 1);
    EXPECT_EQ(window.count("getBounds"), 3);
    EXPECT_EQ(window.count("show"), 1);
    EXPECT_EQ(window.count("maximize"), 0);
    EXPECT_EQ(window.applied, (QList<WindowBounds>{{100, 200, 800, 600}})) << "placed before it was shown";
}

TEST_F(WindowPlacement, AWindowSlowToComeOnScreenIsAWarningAndThePlacementGoesOn)
{
    // A busy machine: the window system has not put the window on screen within the
    // limit. That is no failure of the program (nothing for the crash report), and the
    // checks of its place still run.
    seed(savedPlacement(WindowBounds{100, 200, 800, 600}));
    window.visible = false;
    window.hanging = {"show"};
    setUpPlacement();
    advance(0);
    // At 1999 ms the show is still waiting, so nothing is logged and no check has run.
    advance(1999);
    EXPECT_TRUE(log->messages().isEmpty()) << log->messages().join('\n').toStdString();
    EXPECT_EQ(window.count("getBounds"), 0) << "the checks wait for the window within the limit";
    advance(1);
    // At 2000 ms the wait ends with a warning, and 600 ms then covers the checks at +0, +250 and
    // +500.
    advance(600);
    EXPECT_TRUE(messages(LogLevel::error).isEmpty()) << messages(LogLevel::error).join('\n').toStdString();
    EXPECT_EQ(messages(LogLevel::warning),
              QStringList{"the window is slow to come on screen; going on with its placement"});
    EXPECT_EQ(window.count("getBounds"), 3);
    EXPECT_EQ(window.count("show"), 1);
    window.releaseHanging();
    drain();
}

TEST_F(WindowPlacement, AWindowLeftMaximizedIsMaximizedBeforeItShowsAndKeepsItsNormalBounds)
{
    // Shown first and maximized after, the window would come up at its normal bounds and
    // jump; checked while maximized, its normal bounds would be set again and unmaximize it.
    seed(savedPlacement(WindowBounds{100, 200, 800, 600}, true));
    window.visible = false;
    // The drift makes getBounds read 1180 × 840, so any check here would see a drift and set
    // bounds again.
    window.drift = {0, 0, 380, 240}; // what a maximized window reads
    setUpPlacement();
    advance(0);
    advance(1000);
    const int shown = int(window.calls.indexOf("show"));
    ASSERT_GE(shown, 0);
    // maximize comes before the visibility query and show, and nothing follows show, so a
    // maximized window is never checked.
    EXPECT_EQ(window.calls.mid(shown - 3, 4), (QStringList{"setPreventClose:true", "maximize", "isVisible", "show"}));
    EXPECT_EQ(window.calls.last(), "show");
    EXPECT_EQ(window.count("getBounds"), 0);
    EXPECT_EQ(window.count("setBounds"), 1) << "the normal bounds, set once before the window showed";
    EXPECT_TRUE(window.maximized);
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(log->messages().isEmpty()) << log->messages().join('\n').toStdString();
}

TEST_F(WindowPlacement, VerificationFailuresAreLoggedAndTheLaterStepsStillRun)
{
    struct Case {
        bool maximized;
        QSet<QString> failing;
        QStringList errors;
        int setBounds;
        int warnings;
    };
    const QString checkFailed = "confirming the restored window geometry failed";
    // When getBounds fails, each check logs an error and re-applies with a warning, giving 1 + 3
    // setBounds calls. A maximized record skips the checks, so only the start-up setBounds
    // happens.
    const Case cases[] = {
        // Bounds that cannot be read are set again, at each of the three checks.
        {false, {"getBounds"}, {"ensuring the window is visible failed", checkFailed, checkFailed, checkFailed}, 4, 3},
        // A failed maximize still lets the window show; a maximized window is not checked.
        {true, {"maximize"}, {"restoring the maximized window failed", "ensuring the window is visible failed"}, 1, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.maximized);
        log->clear();
        window.calls.clear();
        window.failing = row.failing;
        // The visibility query never answers, so it reaches its time limit and logs the visibility
        // error in every case.
        window.hanging = {"isVisible"};
        seed(savedPlacement(WindowBounds{100, 200, 800, 600}, row.maximized));
        setUpPlacement();
        // Covers the 2000 ms visibility limit, then 600 ms for the three checks, then a further
        // 2000 ms to show nothing more happens.
        advance(2000); // the visibility query runs out of time first, then the checks start
        advance(600);
        advance(2000);
        EXPECT_EQ(window.count("setBounds"), row.setBounds);
        EXPECT_EQ(messages(LogLevel::error), row.errors);
        EXPECT_EQ(messages(LogLevel::warning), QStringList(row.warnings, drifted));
        window.releaseHanging();
        drain();
    }
}

TEST_F(WindowPlacement, WithoutAPlacementOnlyVisibilityIsChecked)
{
    // With no displays nothing is restored, so there are no bounds to check.
    window.displays = {};
    setUpPlacement();
    advance(1000);
    EXPECT_EQ(window.count("getBounds"), 0);
    EXPECT_EQ(window.count("isVisible"), 1);
}

// --- capture ----------------------------------------------------------------------------

TEST_F(WindowPlacement, AnEventSeriesGivesOneCapture500MsAfterTheLastEvent)
{
    seed(savedPlacement(WindowBounds{100, 200, 800, 600}));
    setUpPlacement();
    advance(1000); // verification done
    window.calls.clear();

    window.bounds = {300, 250, 900, 700};
    // Events land at +0, +100, +200, +300 and +400, and each one restarts the wait.
    for (int event = 0; event < 5; ++event) {
        window.sendEvent(event % 2 ? "resized" : "moved");
        drain();
        advance(100);
    }
    // The last event came 100 ms ago.
    advance(399);
    EXPECT_EQ(window.count("isMaximized"), 0);
    // The loop ended at +500 and 399 ms more is only 499 ms after the last event. This one
    // millisecond reaches 500, and the capture fires.
    advance(1);
    EXPECT_EQ(window.calls, (QStringList{"isMaximized", "getBounds"}));
    ASSERT_EQ(store->written.size(), 1);
    EXPECT_EQ(store->written[0].windowBounds, (WindowBounds{300, 250, 900, 700}));
    EXPECT_FALSE(store->written[0].windowMaximized);
    // The series is captured once; no later capture follows.
    advance(5000);
    EXPECT_EQ(store->written.size(), 1);
}

TEST_F(WindowPlacement, OtherEventsCaptureNothing)
{
    setUpPlacement();
    advance(1000);
    window.calls.clear();
    // Only "moved" and "resized" start a capture; similar names such as "move" or "resize" do not.
    for (const char* event : {"resize", "move", "focus", "blur", "minimize", "restore", "enter-full-screen", "docked"})
        window.sendEvent(event);
    drain();
    advance(2000);
    EXPECT_TRUE(window.calls.isEmpty());
}

TEST_F(WindowPlacement, ACaptureOfThePlacementAlreadyStoredWritesNothing)
{
    seed(savedPlacement(WindowBounds{100, 200, 800, 600}));
    setUpPlacement();
    window.sendEvent("moved");
    advance(1500);
    // The capture reads the same bounds that are already stored, so the store sees no write.
    EXPECT_EQ(window.count("getBounds"), 4); // three checks and the capture
    EXPECT_TRUE(store->written.isEmpty());
}

TEST_F(WindowPlacement, FailedCapturesAndSavesAreLoggedAndKeepThePreviousPlacement)
{
    seed(savedPlacement(WindowBounds{100, 200, 800, 600}));
    setUpPlacement();
    advance(1000);

    // Saves that keep failing (a folder that cannot be written) are one warning, not a
    // line at error level at every move; a failure after a save that worked is told again.
    const auto moveTo = [this](double x) {
        window.bounds = {x, 20, 640, 480};
        window.sendEvent("moved");
        advance(500);
    };
    // Three failing saves in a row must give one warning, and the stored record stays as it was.
    store->failWrites = true;
    for (const double x : {10, 30, 50})
        moveTo(x);
    EXPECT_TRUE(messages(LogLevel::error).isEmpty()) << messages(LogLevel::error).join('\n').toStdString();
    EXPECT_EQ(messages(LogLevel::warning), QStringList{"persisting window placement failed"});
    EXPECT_EQ(store->current().windowBounds, (WindowBounds{100, 200, 800, 600}));
    store->failWrites = false;
    moveTo(70);
    EXPECT_EQ(store->current().windowBounds, (WindowBounds{70, 20, 640, 480}));
    // This failure follows a save that worked, so it warns again.
    store->failWrites = true;
    moveTo(90);
    EXPECT_EQ(messages(LogLevel::warning),
              (QStringList{"persisting window placement failed", "persisting window placement failed"}));
    for (const LogRecord& record : log->records()) {
        if (record.level == LogLevel::warning) {
            EXPECT_EQ(describeError(record.error), "the disk is full");
        }
    }

    log->clear();
    // A failed read of the bounds is an error, unlike a failed save, and the stored record is not
    // touched.
    window.failing = {"getBounds"};
    window.sendEvent("resized");
    advance(500);
    EXPECT_EQ(messages(LogLevel::error), QStringList{"window placement capture failed"});
    EXPECT_EQ(store->current().windowBounds, (WindowBounds{70, 20, 640, 480}));
}

TEST_F(WindowPlacement, MaximizingKeepsTheLastNormalBoundsForTheNextStart)
{
    seed(savedPlacement(WindowBounds{100, 200, 800, 600}));
    setUpPlacement();
    advance(1000);

    window.bounds = {150, 220, 820, 610};
    window.sendEvent("moved");
    advance(500);
    window.maximized = true;
    window.bounds = {0, 25, 1440, 875};
    // While maximized, the capture keeps the last normal bounds (150, 220, 820, 610) and marks the
    // record maximized. The full-screen bounds are never stored.
    window.sendEvent("maximize");
    window.sendEvent("resized");
    advance(500);
    ASSERT_EQ(store->written.size(), 2);
    EXPECT_EQ(store->written.last().windowBounds, (WindowBounds{150, 220, 820, 610}));
    EXPECT_TRUE(store->written.last().windowMaximized);

    // The next start: a new window, the same saved record.
    ChannelRegistry nextRegistry;
    FakeWindowControl nextWindow(nextRegistry);
    // A second registry, fake and plain store stand for the next launch, fed the last written
    // record.
    ChannelRegistry::setInstance(&nextRegistry);
    auto nextStore = std::make_shared<MemorySettingsStore>();
    nextStore->saveSettings(store->written.last());
    drain();
    const auto outcome = std::make_shared<TaskOutcome>();
    // Kept in a local so the coroutine lives until the end of the test.
    auto running = [](std::shared_ptr<SettingsStore> s, std::shared_ptr<TaskOutcome> o) -> QCoro::Task<> {
        co_await setUpWindowPlacement(s);
        o->done = true;
    }(nextStore, outcome);
    drain();
    ASSERT_TRUE(outcome->done);
    advance(1000);
    // The next launch applies the normal bounds once and then maximizes the window.
    EXPECT_EQ(nextWindow.applied, (QList<WindowBounds>{{150, 220, 820, 610}}));
    EXPECT_TRUE(nextWindow.maximized);
    // Reinstalls the fixture's registry before nextRegistry goes out of scope, so the installed
    // instance never refers to a destroyed registry.
    ChannelRegistry::setInstance(&registry);
}

// --- close ------------------------------------------------------------------------------

TEST_F(WindowPlacement, ACloseCapturesAtOnceThenClosesTheWindow)
{
    seed(savedPlacement(WindowBounds{100, 200, 800, 600}));
    setUpPlacement();
    advance(1000);
    window.calls.clear();

    window.bounds = {40, 50, 700, 500};
    window.sendEvent("moved");
    advance(100);
    window.sendEvent("close");
    drain();
    // A close captures at once instead of waiting 500 ms, then turns prevention off and closes.
    EXPECT_EQ(window.calls, (QStringList{"isMaximized", "getBounds", "setPreventClose:false", "close"}));
    EXPECT_TRUE(window.closed);
    ASSERT_EQ(store->written.size(), 1);
    EXPECT_EQ(store->written[0].windowBounds, (WindowBounds{40, 50, 700, 500}));
    advance(2000);
    // The capture for the "moved" 100 ms earlier never runs, because the close dropped it.
    EXPECT_EQ(window.count("isMaximized"), 1) << "the pending capture was dropped";
}

TEST_F(WindowPlacement, TheCloseSaysWhetherThePlacementWasSaved)
{
    struct Row {
        const char* what;
        WindowBounds atClose;
        bool failWrites;
        bool saved;
    };
    // A placement that is unchanged counts as saved even though nothing is written. A failed write
    // counts as not saved and gives a warning, not an error.
    const Row rows[] = {
        {"moved, saved", {40, 50, 700, 500}, false, true},
        {"where it was saved", {100, 200, 800, 600}, false, true},
        {"moved, the save fails", {40, 50, 700, 500}, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        seed(savedPlacement(WindowBounds{100, 200, 800, 600}));
        // The fake stays closed from the previous row, so it is reopened before the next close.
        window.closed = false;
        setUpPlacement();
        advance(1000);
        log->clear();
        store->failWrites = row.failWrites;
        window.bounds = row.atClose;
        window.sendEvent("close");
        drain();
        EXPECT_TRUE(window.closed);
        const QStringList debug = messages(LogLevel::debug);
        EXPECT_EQ(debug.contains("closing the window: placement saved"), row.saved) << debug.join('\n').toStdString();
        EXPECT_EQ(debug.contains("closing the window: placement not saved"), !row.saved);
        EXPECT_TRUE(messages(LogLevel::error).isEmpty()) << messages(LogLevel::error).join('\n').toStdString();
        EXPECT_EQ(messages(LogLevel::warning).size(), row.failWrites ? 1 : 0);
        store->failWrites = false;
    }
}

TEST_F(WindowPlacement, AStuckCaptureDoesNotKeepTheWindowOpenLongerThanOneSecond)
{
    setUpPlacement();
    advance(1000);
    window.hanging = {"getBounds"};
    window.sendEvent("close");
    drain();
    window.sendEvent("close"); // a second request while closing is ignored
    // getBounds hangs, so the close waits; it closes at exactly 1000 ms, with an error for the
    // flush.
    advance(999);
    EXPECT_FALSE(window.closed);
    advance(1);
    EXPECT_TRUE(window.closed);
    EXPECT_EQ(messages(LogLevel::error), QStringList{"flushing window placement on close failed"});
    // Four reads: the three checks plus the capture started by the first close. The ignored second
    // close adds none.
    EXPECT_EQ(window.count("getBounds"), 4);
    EXPECT_EQ(window.count("close"), 1);
}

TEST_F(WindowPlacement, AFailedCloseLeavesTheWindowClosableOnTheNextRequest)
{
    setUpPlacement();
    advance(1000);
    // Whether setPreventClose or close fails, the window stays open and a later request may try
    // again.
    for (const char* failing : {"setPreventClose", "close"}) {
        SCOPED_TRACE(failing);
        log->clear();
        window.failing = {failing};
        window.sendEvent("close");
        drain();
        EXPECT_FALSE(window.closed);
        EXPECT_EQ(messages(LogLevel::error), QStringList{"closing the window failed"});
    }
    window.failing.clear();
    window.sendEvent("close");
    drain();
    EXPECT_TRUE(window.closed);
}

TEST(CloseFlusher, ClearsClosingOnlyWhenTheWindowDidNotClose)
{
    VirtualClock clock;
    ClockOverride clockOverride(clock);
    auto sink = std::make_shared<CapturingLogSink>();
    LogSinkRegistration registration(sink);
    bool closeFails = true;
    int closes = 0;
    // The first two callables finish at once. The third counts attempts and throws while
    // closeFails is set.
    auto flusher = CloseFlusher::create({[]() -> QCoro::Task<bool> { co_return true; }, []() -> QCoro::Task<> { co_return; },
                                         keptAlive([&]() -> QCoro::Task<> {
                                             ++closes;
                                             if (closeFails)
                                                 throw std::runtime_error("refused");
                                             co_return;
                                         })});
    await(flusher->closeWindowGracefully());
    // The failed close clears the closing flag, so the next call tries again.
    EXPECT_FALSE(flusher->isClosing());
    closeFails = false;
    await(flusher->closeWindowGracefully());
    EXPECT_TRUE(flusher->isClosing());
    // The window closed on the second call, so this third call is ignored and the count stays at
    // 2.
    await(flusher->closeWindowGracefully());
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(sink->messages(LogLevel::error), QStringList{"closing the window failed"});
}
