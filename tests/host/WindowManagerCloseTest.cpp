// The user's close under real window managers, on a loaded machine: the X server, the
// window manager and the program share two processors that each also run a busy loop,
// and the close (what a click on the close box sends) comes at varied moments from the
// window's first frame to a few seconds later, while start-up still places the window.
#include "host/HostApplication.h"
#include "host/MainWindow.h"
#include "tests/e2e/E2eServers.h"
#include "tests/host/HostChildProgram.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/WindowManagerSession.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

using namespace kestrovin;

namespace {

const char* const closeScenario = "KESTROVIN_WM_CLOSE_CHILD";
const char* const windowLine = "[close child] window ";

struct CloseReplyFree {
    void operator()(void* pointer) const { std::free(pointer); }
};

// Writes the main window's X id the first time it shows, for the parent to aim at.
class WindowIdReporter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_reported && event->type() == QEvent::Show && qobject_cast<host::MainWindow*>(watched)) {
            m_reported = true;
            std::fprintf(stderr, "%s%llu\n", windowLine,
                         static_cast<unsigned long long>(static_cast<QWidget*>(watched)->winId()));
            std::fflush(stderr);
        }
        return false;
    }

private:
    bool m_reported = false;
};

// The two processors the run is held to: the last two this program may use.
test::ProcessorSet loadedProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    test::ProcessorSet processors;
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return processors;
    for (int processor = CPU_SETSIZE - 1; processor >= 0 && processors.size() < 2; --processor) {
        if (CPU_ISSET(processor, &allowed))
            processors.prepend(processor);
    }
    return processors;
}

// One busy loop on each of the processors for as long as it lives.
class BusyLoops {
public:
    explicit BusyLoops(const test::ProcessorSet& processors)
    {
        for (const int processor : processors) {
            m_threads.emplace_back([this, processor] {
                cpu_set_t set;
                CPU_ZERO(&set);
                CPU_SET(processor, &set);
                ::pthread_setaffinity_np(::pthread_self(), sizeof(set), &set);
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~BusyLoops()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The parent's own connection to the display, to watch the window and close it as the
// window manager does when the user clicks the close box.
class DisplayConnection {
public:
    explicit DisplayConnection(const QString& display)
        : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
        m_protocols = atom("WM_PROTOCOLS");
        m_deleteWindow = atom("WM_DELETE_WINDOW");
    }
    ~DisplayConnection() { xcb_disconnect(m_connection); }

    bool ok() const { return !xcb_connection_has_error(m_connection); }

    bool viewable(xcb_window_t window) const
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, CloseReplyFree> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    void sendDeleteWindow(xcb_window_t window) const
    {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof(message));
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_protocols;
        message.data.data32[0] = m_deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        // A round trip: the server has taken the request before anything else happens.
        // (A sender that hangs up right after its request may lose it on a busy server,
        // and the program then never hears of the close.)
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_atom_t atom(const char* name) const
    {
        std::unique_ptr<xcb_intern_atom_reply_t, CloseReplyFree> reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_connection_t* m_connection;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_deleteWindow = XCB_ATOM_NONE;
};

struct CloseRun {
    bool shown = false;
    // The program ended by itself after the one close.
    bool endedOnClose = false;
    test::ChildTestRun child;
};

// Starts the program, waits for its window to come on screen, waits `delayMs` more and
// closes the window once.
CloseRun closeOnce(const test::WindowManagerSession& session, const test::ProcessorSet& processors,
                   const QString& saved, int delayMs)
{
    QProcess child;
    test::runOnProcessors(child, processors);
    // LeakSanitizer's check at the end stops every thread of the program through a
    // tracer, which has crashed on these held-busy processors ("Tracer caught signal
    // 11") after a clean exit; what the program leaves behind at exit is the clean-exit
    // test's to find, this one asks only whether the close ends it.
    test::startChildTestProgram(child, QStringLiteral("WindowManagerCloseChild.*"),
                                {{QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0")},
                                 {QStringLiteral("DISPLAY"), session.display},
                                 {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                                 {QString::fromLatin1(closeScenario), saved}});
    CloseRun run;
    QString output;
    xcb_window_t window = XCB_WINDOW_NONE;
    const QDeadlineTimer started(90'000);
    while (window == XCB_WINDOW_NONE && child.state() != QProcess::NotRunning && !started.hasExpired()) {
        child.waitForReadyRead(50);
        output += QString::fromLocal8Bit(child.readAll());
        const qsizetype at = output.indexOf(QString::fromLatin1(windowLine));
        const qsizetype end = at < 0 ? -1 : output.indexOf(QLatin1Char('\n'), at);
        if (end > 0)
            window = xcb_window_t(output.mid(at + qstrlen(windowLine), end - at - qstrlen(windowLine)).toULongLong());
    }
    DisplayConnection connection(session.display);
    if (window != XCB_WINDOW_NONE && connection.ok()) {
        const QDeadlineTimer mapped(30'000);
        while (!connection.viewable(window) && !mapped.hasExpired() && child.state() != QProcess::NotRunning)
            QThread::msleep(5);
        run.shown = connection.viewable(window);
    }
    if (!run.shown) {
        run.child = test::finishChildTestProgram(child, 0, std::move(output));
        return run;
    }
    QThread::msleep(static_cast<unsigned long>(delayMs));
    connection.sendDeleteWindow(window);
    // A program still running 20 s later lost the close.
    run.child = test::finishChildTestProgram(child, 20'000, std::move(output));
    run.endedOnClose = run.child.ended;
    return run;
}

} // namespace

// The child side: the host on the end-to-end app library and a generated Steam home,
// with a saved window size or none; runs only inside a program started below.
TEST(WindowManagerCloseChild, Run)
{
    const QString saved = qEnvironmentVariable(closeScenario);
    if (saved.isEmpty())
        GTEST_SKIP() << "runs only in a child program";
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // A player's Steam home and the services the program reads, all answering from this
    // process: their work is on the loaded processors too.
    test::E2eSteamHome steam(QDir::homePath(), 40, QStringLiteral("Quayside Exit Game"));
    steam.write();
    test::E2eServers servers(steam);
    if (saved != QLatin1String("none")) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile settings(QDir(folder).filePath(QStringLiteral("settings.json")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("{\"windowBounds\":{\"x\":100,\"y\":80,\"width\":800,\"height\":600}}");
    }
    WindowIdReporter reporter;
    app->installEventFilter(&reporter);
    const int status = host::runMainLoop(*app, test::hostChildAppLibrary());
    app->removeEventFilter(&reporter);
    EXPECT_EQ(status, 0);
}

TEST(HostWindowManagerClose, EveryCloseOnALoadedMachineEndsTheProgram)
{
    const test::ProcessorSet processors = loadedProcessors();
    BusyLoops load(processors);
    struct Close {
        int delayMs;
        // A saved window size, or none: the window is then placed by default and the
        // library and its covers load as the close comes.
        const char* saved;
    };
    struct Row {
        const char* manager;
        // From the first frame on, while start-up still checks the window's place and
        // saves it, to a few seconds later.
        std::vector<Close> closes;
    };
    const Row rows[] = {
        {"openbox", {{0, "none"}, {300, "800x600"}, {700, "none"}, {1000, "none"}, {1200, "800x600"}, {2500, "none"}}},
        {"twm", {{150, "none"}, {500, "none"}, {900, "800x600"}, {2000, "none"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.manager);
        test::WindowManagerSession session(QString::fromLatin1(row.manager), processors);
        ASSERT_TRUE(session.ready()) << session.failure().toStdString();
        for (const auto& [delayMs, savedSize] : row.closes) {
            const QString saved = QString::fromLatin1(savedSize);
            SCOPED_TRACE(QStringLiteral("saved %1, closed %2 ms after the window came on screen")
                             .arg(saved)
                             .arg(delayMs)
                             .toStdString());
            const CloseRun run = closeOnce(session, processors, saved, delayMs);
            const std::string output = run.child.output.toStdString();
            ASSERT_TRUE(run.shown) << output;
            EXPECT_TRUE(run.endedOnClose) << "the close was lost\n" << output;
            EXPECT_FALSE(run.child.crashed) << output;
            EXPECT_EQ(run.child.exitCode, 0) << output;
        }
    }
}
