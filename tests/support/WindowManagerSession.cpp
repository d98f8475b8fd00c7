#include "tests/support/WindowManagerSession.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include <sched.h>

namespace kestrovin::test {

namespace {

// twm's own configuration asks for fonts a bare X server lacks and twm then exits; the
// server's built-in "fixed" font serves every text twm draws. Windows that do not say
// where they go are placed at random instead of waiting for the user to place them.
const char* const twmConfiguration = "TitleFont \"fixed\"\n"
                                     "ResizeFont \"fixed\"\n"
                                     "MenuFont \"fixed\"\n"
                                     "IconFont \"fixed\"\n"
                                     "IconManagerFont \"fixed\"\n"
                                     "RandomPlacement\n";

struct SessionReplyFree {
    void operator()(void* pointer) const { std::free(pointer); }
};

} // namespace

void runOnProcessors(QProcess& process, const ProcessorSet& processors)
{
    if (processors.isEmpty())
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int processor : processors)
        CPU_SET(processor, &set);
    // Runs in the child between fork and exec.
    process.setChildProcessModifier([set] { ::sched_setaffinity(0, sizeof(set), &set); });
}

bool someoneManagesWindows(const QString& display)
{
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool managed = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        std::unique_ptr<xcb_get_window_attributes_reply_t, SessionReplyFree> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr));
        managed = attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
    }
    xcb_disconnect(connection);
    return managed;
}

WindowManagerSession::WindowManagerSession(const QString& manager, ProcessorSet processors)
    : m_processors(std::move(processors))
{
    // Another X server starting at the same moment may take the display this one
    // was offered: a start that fails is tried again, a few times.
    for (int attempt = 0; attempt < 3 && !start(manager); ++attempt)
        stop();
}

WindowManagerSession::~WindowManagerSession()
{
    stop();
}

bool WindowManagerSession::start(const QString& manager)
{
    m_failure.clear();
    m_server.setProgram(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
    // The server picks a free display and writes its number to standard output. It
    // must not reset when its last client goes: the checks below come and go
    // before the window manager connects, which a resetting server would refuse.
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-noreset")});
    runOnProcessors(m_server, m_processors);
    m_server.start();
    QByteArray number;
    QDeadlineTimer serverDeadline(20'000);
    while (!number.contains('\n') && m_server.waitForReadyRead(int(serverDeadline.remainingTime())))
        number += m_server.readAllStandardOutput();
    if (!number.contains('\n')) {
        m_failure = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        return false;
    }
    display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    if (manager.isEmpty())
        return true;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    m_manager.setProcessEnvironment(environment);
    m_manager.setProcessChannelMode(QProcess::MergedChannels);
    runOnProcessors(m_manager, m_processors);
    if (manager == QLatin1String("twm")) {
        QFile configuration(m_folder.filePath(QStringLiteral("twmrc")));
        configuration.open(QIODevice::WriteOnly);
        configuration.write(twmConfiguration);
        configuration.close();
        m_manager.start(QStringLiteral("twm"), {QStringLiteral("-f"), configuration.fileName()});
    } else {
        m_manager.start(manager, {QStringLiteral("--sm-disable")});
    }
    if (!m_manager.waitForStarted(10'000)) {
        m_failure = manager + QStringLiteral(" did not start");
        return false;
    }
    // Bounded: a window manager that has not taken the display within 20 s, or
    // that ended, fails the start.
    QDeadlineTimer managerDeadline(20'000);
    while (!someoneManagesWindows(display)) {
        if (managerDeadline.hasExpired() || m_manager.waitForFinished(20)) {
            m_failure = manager + QStringLiteral(" did not take the display ") + display + QStringLiteral(": ")
                + QString::fromLocal8Bit(m_manager.readAll()) + QString::fromLocal8Bit(m_server.readAllStandardError());
            return false;
        }
    }
    return true;
}

void WindowManagerSession::stop()
{
    for (QProcess* process : {&m_manager, &m_server}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

} // namespace kestrovin::test
