/*
 * Turns SIGTERM and SIGINT into the Qt signal terminationRequested: the handler only writes the
 * signal number as one byte into a socket pair, and a QSocketNotifier on the other end reads it
 * inside the event loop.
 */
#include "host/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrovin::host {

namespace {

// The pipe's ends: the handler writes to [0], the event loop reads [1].
int g_pipe[2] = {-1, -1};

void onSignal(int signalNumber)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

} // namespace

struct TerminationSignals::Previous {
    struct sigaction term {};
    struct sigaction interrupt {};
};

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
    , m_previous(std::make_unique<Previous>())
{
    // With a pipe already open, or socketpair failing, m_notifier stays null: no handler is
    // installed and the destructor does nothing.
    if (g_pipe[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    // A full pipe must never block the handler; a byte lost then changes nothing.
    ::fcntl(g_pipe[0], F_SETFL, ::fcntl(g_pipe[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);

    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &m_previous->term);
    ::sigaction(SIGINT, &action, &m_previous->interrupt);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    ::sigaction(SIGTERM, &m_previous->term, nullptr);
    ::sigaction(SIGINT, &m_previous->interrupt, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::readSignals()
{
    unsigned char byte = 0;
    // Reads until the non-blocking end is empty, one emission per byte: two quick Ctrl+C presses
    // give two emissions.
    while (::read(g_pipe[1], &byte, 1) == 1)
        emit terminationRequested(byte);
}

} // namespace kestrovin::host
