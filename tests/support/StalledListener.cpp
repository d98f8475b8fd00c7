#include "tests/support/StalledListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>

namespace kestrovin::test {

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Starts a connection and answers whether the handshake finished within a short wait.
bool connectFiller(int fd, quint16 port)
{
    // Non-blocking, so connect returns at once and a handshake the kernel will not finish costs
    // only the 100 ms poll below.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const sockaddr_in address = loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    pollfd waiting{fd, POLLOUT, 0};
    if (::poll(&waiting, 1, 100) <= 0)
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    // Once the socket turns writable, SO_ERROR tells a completed connection (0) from a refused
    // one.
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    return error == 0;
}

} // namespace

StalledListener::StalledListener()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 0) != 0) {
        throw std::runtime_error("cannot open a stalled listener on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    // Port 0 made the kernel pick a free port; getsockname reads which one.
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Fill the accept queue until the kernel stops completing handshakes.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        // The filler that fails is kept as well, so the destructor closes it with the others.
        m_fillers.push_back(filler);
        if (!connectFiller(filler, m_port))
            return;
    }
    throw std::runtime_error("the stalled listener's accept queue does not fill");
}

StalledListener::~StalledListener()
{
    for (const int filler : m_fillers)
        ::close(filler);
    if (m_listener >= 0)
        ::close(m_listener);
}

QString StalledListener::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

} // namespace kestrovin::test
