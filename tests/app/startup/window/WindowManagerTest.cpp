// The window placed and shown under real window managers, each on an X display of its
// own: twm, which frames windows with a title bar and borders and knows nothing of the
// desktop conventions, and openbox, which follows them and maximizes. The frame the
// window will get is learnt before it shows, also from a window manager still starting.
#include "app/startup/window/WindowPlacement.h"
#include "host/GeneratedPluginRegistrant.h"
#include "host/plugins/WindowFrameProbe.h"
#include "tests/app/startup/window/WindowPlacementHarness.h"
#include "tests/support/Await.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/StartingWindowManager.h"
#include "tests/support/WindowManagerSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <ostream>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

// Readable rectangles and frames in failure messages.
static void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << "(" << rect.x() << ", " << rect.y() << ") " << rect.width() << " x " << rect.height();
}

static void PrintTo(const QMargins& frame, std::ostream* out)
{
    *out << "left " << frame.left() << ", top " << frame.top() << ", right " << frame.right() << ", bottom "
         << frame.bottom();
}

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

const char* const windowManagerChildScenario = "KESTROVIN_WM_CHILD";
const char* const frameProbeChildScenario = "KESTROVIN_FRAME_PROBE_CHILD";
// The frame the stand-in for a starting window manager tells: each side its own.
const QMargins startingManagerFrame(3, 17, 4, 5);

struct XcbReplyFree {
    void operator()(void* pointer) const { std::free(pointer); }
};

// The outer rectangle the window manager gives a client window: its top-level ancestor
// below the root, borders included, as the X server has it now.
std::optional<QRect> managedFrameOf(QWindow* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window)
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    xcb_window_t frame = xcb_window_t(window->winId());
    while (true) {
        std::unique_ptr<xcb_query_tree_reply_t, XcbReplyFree> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        frame = tree->parent;
    }
    std::unique_ptr<xcb_get_geometry_reply_t, XcbReplyFree> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr));
    if (!geometry)
        return std::nullopt;
    const int border = geometry->border_width;
    return QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
}

struct WindowManagerCase {
    const char* manager;
    // The saved placement, "none" or "x,y,width,height", and whether it was maximized.
    const char* saved;
    bool maximized;
};

QString runUnderWindowManager(const WindowManagerSession& session, const WindowManagerCase& row, int* exitCode)
{
    QProcess child;
    test::startChildTestProgram(
        child, QStringLiteral("WindowManagerChild.*"),
        {{QStringLiteral("DISPLAY"), session.display},
         {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
         {QString::fromLatin1(windowManagerChildScenario),
          QString::fromLatin1(row.saved) + (row.maximized ? QStringLiteral(";maximized") : QString())}});
    const test::ChildTestRun run = test::finishChildTestProgram(child, 120'000);
    *exitCode = run.crashed ? -1 : run.exitCode;
    return run.output;
}

// Notes the frame the window manager gave the window when it first came on screen.
class FirstExposure : public QObject {
public:
    explicit FirstExposure(QWidget* window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~FirstExposure() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !frame && watched == m_window->windowHandle()
            && m_window->windowHandle()->isExposed()) {
            frame = managedFrameOf(m_window->windowHandle());
            maximized = m_window->isMaximized();
        }
        return false;
    }

    std::optional<QRect> frame;
    bool maximized = false;

private:
    QWidget* m_window;
};

QRect rectOf(const WindowBounds& bounds)
{
    return QRect(qRound(bounds.x), qRound(bounds.y), qRound(bounds.width), qRound(bounds.height));
}

} // namespace

// The child side: the host's plug-ins serving a real window that waits hidden, as the
// program's does, for start-up's placement; runs only inside a program started below.
TEST(WindowManagerChild, PlacesAndShowsTheWindow)
{
    const QString scenario = qEnvironmentVariable(windowManagerChildScenario);
    if (scenario.isEmpty())
        GTEST_SKIP() << "runs only in a child program";
    const QStringList parts = scenario.split(QLatin1Char(';'));
    const bool maximized = parts.contains(QStringLiteral("maximized"));
    std::optional<WindowBounds> saved;
    if (parts.first() != QLatin1String("none")) {
        const QStringList numbers = parts.first().split(QLatin1Char(','));
        ASSERT_EQ(numbers.size(), 4);
        saved = WindowBounds{numbers[0].toDouble(), numbers[1].toDouble(), numbers[2].toDouble(), numbers[3].toDouble()};
    }

    VirtualClock clock;
    ClockOverride clockOverride{clock};
    auto log = std::make_shared<CapturingLogSink>();
    LogSinkRegistration logRegistration{log};
    QMainWindow window;
    auto* view = new QWidget;
    ChannelRegistry registry{view};
    window.setCentralWidget(view);
    window.resize(1280, 720);
    host::RegisterGeneratedPlugins(&registry);
    ChannelRegistry::setInstance(&registry);
    FirstExposure exposure(&window);
    const auto drain = [&clock] {
        for (int round = 0; round < 20; ++round) {
            QCoreApplication::processEvents();
            clock.settle();
        }
    };

    auto store = std::make_shared<MemorySettingsStore>();
    store->saveSettings(savedPlacement(saved, maximized));
    drain();
    await(setUpWindowPlacement(store));
    EXPECT_FALSE(window.isVisible()) << "the window waits hidden for the check after the first frame";
    clock.advance(std::chrono::milliseconds(0));
    // The window manager maps the window in its own time: bounded, 30 s.
    ASSERT_TRUE(spinUntil([&] {
        clock.settle();
        return exposure.frame.has_value();
    }, 30'000)) << "the window never came on screen";
    drain();
    clock.advance(std::chrono::milliseconds(1000)); // past the three checks
    drain();

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const WindowBounds areaBounds{double(area.x()), double(area.y()), double(area.width()), double(area.height())};
    const QRect placed = rectOf(*fitToDisplays({DisplayArea{areaBounds, true}}, saved));
    const QRect expected = maximized ? area : placed;
    EXPECT_EQ(*exposure.frame, expected) << "the first frame on screen is the window's place";
    EXPECT_EQ(exposure.maximized, maximized);
    // The window manager carries out a change the program asked for (a re-applied
    // placement) in its own time, a moment after the program's own view has it: its
    // frame is read once it has come there, or after 5 s, where it ended.
    spinUntil([&] { return managedFrameOf(window.windowHandle()) == expected; }, 5'000);
    EXPECT_EQ(managedFrameOf(window.windowHandle()), expected) << "and the window stays there";
    EXPECT_TRUE(log->messages().isEmpty()) << log->messages().join('\n').toStdString();
    if (maximized) {
        // The normal bounds wait for the user to unmaximize the window.
        window.showNormal();
        ASSERT_TRUE(spinUntil([&] { return managedFrameOf(window.windowHandle()) == placed; }, 30'000))
            << "unmaximized to " << placed.width() << " x " << placed.height();
    }
    window.hide();
    drain();
    ChannelRegistry::setInstance(nullptr);
}

TEST(WindowManager, TheWindowComesUpAtItsPlaceAndStaysThere)
{
    const WindowManagerCase cases[] = {
        // No saved placement: the default, 1280 x 720 centred on the display.
        {"twm", "none", false},
        // The placement left at the last close.
        {"twm", "100,80,800,600", false},
        {"openbox", "100,80,800,600", false},
        // Left maximized: maximized from the first frame on.
        {"openbox", "100,80,900,600", true},
    };
    for (const WindowManagerCase& row : cases) {
        SCOPED_TRACE(std::string(row.manager) + " " + row.saved + (row.maximized ? " maximized" : ""));
        WindowManagerSession session(QString::fromLatin1(row.manager));
        ASSERT_TRUE(session.ready()) << session.failure().toStdString();
        int exitCode = -1;
        const QString output = runUnderWindowManager(session, row, &exitCode);
        EXPECT_EQ(exitCode, 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}

// The child side: the host's frame probe on a display whose window manager is still
// starting up; runs only inside a program started below.
TEST(WindowFrameProbeChild, LearnsTheFrame)
{
    if (qEnvironmentVariable(frameProbeChildScenario).isEmpty())
        GTEST_SKIP() << "runs only in a child program";
    QWidget window;
    const host::WindowFrameProbe probe;
    EXPECT_EQ(probe.margins(&window), startingManagerFrame);
}

// A window manager that has taken the display but is still starting up lets a request
// for the frame that comes then go unanswered (openbox on a busy machine missed one or
// two); the window that is placed before it shows still needs the frame.
TEST(WindowManager, TheFrameIsLearntFromAWindowManagerStillStartingUp)
{
    const int missed = 2;
    WindowManagerSession server{QString()};
    ASSERT_TRUE(server.ready()) << server.failure().toStdString();
    StartingWindowManager manager(server.display, startingManagerFrame, missed);
    ASSERT_TRUE(manager.ready());
    QProcess child;
    test::startChildTestProgram(child, QStringLiteral("WindowFrameProbeChild.*"),
                                {{QStringLiteral("DISPLAY"), server.display},
                                 {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                                 {QString::fromLatin1(frameProbeChildScenario), QStringLiteral("1")}});
    const test::ChildTestRun run = test::finishChildTestProgram(child, 120'000);
    EXPECT_FALSE(run.crashed) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run.output.toStdString();
    EXPECT_GT(manager.requestsSeen(), missed) << "the frame is asked for again";
}
