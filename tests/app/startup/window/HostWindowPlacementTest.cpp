/*
 * Runs window placement end to end against the host's generated plug-ins and a real offscreen
 * QMainWindow. The fixture wires the registry, a virtual clock, a capturing log and an in-memory
 * settings store. The test restores a saved placement, checks that a move is saved after half a
 * second, and checks that a close saves the final bounds before the window goes.
 */
#include "app/startup/window/WindowPlacement.h"
#include "host/GeneratedPluginRegistrant.h"
#include "tests/app/startup/window/WindowPlacementHarness.h"
#include "tests/support/Await.h"

#include <QCoreApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// The host's own plug-ins serving a real (offscreen) main window.
class HostWindowPlacement : public ::testing::Test {
protected:
    HostWindowPlacement()
    {
        window.setCentralWidget(view);
        window.resize(640, 480);
        window.show();
        host::RegisterGeneratedPlugins(&registry);
        // Set as the global instance so placement code reaches this registry; the destructor
        // drains pending work before clearing it.
        ChannelRegistry::setInstance(&registry);
    }
    ~HostWindowPlacement() override
    {
        drain();
        ChannelRegistry::setInstance(nullptr);
    }

    // Window-system events (moves, closes) come through processEvents, channel answers
    // and continuations as posted work.
    void drain()
    {
        // Twenty rounds let chained channel answers and continuations, which post further work,
        // finish as well.
        for (int round = 0; round < 20; ++round) {
            QCoreApplication::processEvents();
            clock.settle();
        }
    }
    void advance(int ms)
    {
        clock.advance(std::chrono::milliseconds(ms));
        drain();
    }

    VirtualClock clock;
    ClockOverride clockOverride{clock};
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    LogSinkRegistration logRegistration{log};
    QMainWindow window;
    // Owned by window once set as its central widget; registry is declared after both, so it is
    // built from a live view.
    QWidget* view = new QWidget;
    ChannelRegistry registry{view};
    std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
};

std::optional<WindowBounds> boundsOf(const QRect& frame)
{
    return WindowBounds{double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height())};
}

} // namespace

TEST_F(HostWindowPlacement, RestoresSavesAndClosesTheRealWindow)
{
    store->saveSettings(savedPlacement(WindowBounds{100, 80, 500, 400}));
    drain();
    // Clears the seeding save so written counts only what placement itself saves.
    store->written.clear();

    await(setUpWindowPlacement(store));
    advance(1000); // past the checks after the first frame
    EXPECT_EQ(boundsOf(window.frameGeometry()), (WindowBounds{100, 80, 500, 400}));
    EXPECT_TRUE(log->messages().isEmpty()) << log->messages().join('\n').toStdString();

    window.move(150, 120);
    drain();
    // The move is saved 500 ms after it happens: at 499 ms nothing has been written, and at 500 ms
    // there is exactly one save.
    advance(499);
    EXPECT_TRUE(store->written.isEmpty());
    advance(1);
    ASSERT_EQ(store->written.size(), 1);
    EXPECT_EQ(store->written[0].windowBounds, boundsOf(window.frameGeometry()));
    EXPECT_EQ(store->written[0].windowBounds->x, 150);

    // The user's close goes through the app: the window stays until it has saved.
    window.resize(520, 410);
    drain();
    window.close();
    drain();
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(store->written.size(), 2);
    EXPECT_EQ(store->written[1].windowBounds, boundsOf(window.frameGeometry()));
    EXPECT_NE(store->written[1].windowBounds, store->written[0].windowBounds);
    // The close logs its steps at debug level only.
    EXPECT_TRUE(log->messages(LogLevel::warning).isEmpty()) << log->messages().join('\n').toStdString();
    EXPECT_TRUE(log->messages(LogLevel::error).isEmpty()) << log->messages().join('\n').toStdString();
}

