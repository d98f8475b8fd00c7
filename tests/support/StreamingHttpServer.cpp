/*
 * Serves one fixed HTTP answer on loopback from threads of its own. The constructor binds a port
 * the kernel picks and starts an accept thread, which starts one serving thread per connection.
 * Each serving thread reads the request head, sends the status line and headers, then makes the
 * body up piece by piece from one buffer of 'x' bytes, pausing between pieces when asked. The
 * threads share atomic counters (body bytes sent, requests, last progress time) that the test
 * reads while the server runs. Every wait polls in 20 ms steps, so the stop flag set by the
 * destructor ends it.
 */
#include "tests/support/StreamingHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace kestrovin::test {

namespace {

// Milliseconds on the steady clock, so deadlines and m_lastProgressMs do not jump when the wall
// clock is changed.
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// How often the threads look at the stop flag while they wait on a socket.
constexpr int streamingPollMs = 20;

} // namespace

StreamingHttpServer::StreamingHttpServer(Answer answer)
    : m_answer(std::move(answer))
{
    // SOCK_CLOEXEC closes the socket in any program the test process execs, so it is not held open
    // elsewhere.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        throw std::runtime_error("the streaming HTTP server cannot make a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname below reads back which one, so test
    // programs running side by side do not collide.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listener);
        throw std::runtime_error("the streaming HTTP server cannot listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    // Started last, once m_listener and m_port are set, since the thread uses m_listener at once.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

StreamingHttpServer::~StreamingHttpServer()
{
    // The acceptor is joined first so no thread can be added to m_serving after the swap below;
    // each serving thread notices the flag at its next poll step and returns.
    m_stopping = true;
    m_acceptor.join();
    std::vector<std::thread> serving;
    {
        std::lock_guard lock(m_servingLock);
        serving.swap(m_serving);
    }
    for (std::thread& thread : serving)
        thread.join();
    ::close(m_listener);
}

QString StreamingHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

qint64 StreamingHttpServer::blockUntilSentOrStalled(qint64 bytes, std::chrono::milliseconds stall,
                                                    std::chrono::milliseconds limit) const
{
    const qint64 deadline = steadyMs() + limit.count();
    while (steadyMs() < deadline) {
        if (m_sent.load() >= bytes)
            break;
        // A stall is judged only once a request arrived. For example, with a stall of 200 ms and
        // the last write at 1000 ms, the wait ends at 1200 ms even though fewer than `bytes` went
        // out.
        if (m_requests.load() > 0 && steadyMs() - m_lastProgressMs.load() >= stall.count())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return m_sent.load();
}

void StreamingHttpServer::acceptLoop()
{
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        // Polling instead of a blocking accept lets the loop see m_stopping every 20 ms.
        if (::poll(&waiting, 1, streamingPollMs) <= 0)
            continue;
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // A small send buffer keeps what the kernel holds for the client small, so the
        // bytes sent stay close to the bytes the client took.
        const int sendBuffer = 32 * 1024;
        ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));
        std::lock_guard lock(m_servingLock);
        // One thread per connection, kept so the destructor can join it; the thread closes its own
        // socket when serve returns.
        m_serving.emplace_back([this, socket] {
            serve(socket);
            ::close(socket);
        });
    }
}

// Sends the whole buffer, or returns false when stopping or when the client is gone. Only body
// bytes (countsAsBody) go to m_sent, while every write, framing included, refreshes
// m_lastProgressMs.
bool StreamingHttpServer::sendAll(int socket, const char* data, qint64 size, bool countsAsBody)
{
    qint64 done = 0;
    while (done < size) {
        if (m_stopping)
            return false;
        pollfd writable{socket, POLLOUT, 0};
        const int ready = ::poll(&writable, 1, streamingPollMs);
        if (ready == 0)
            continue;
        if (ready < 0 || (writable.revents & (POLLERR | POLLHUP)))
            return false;
        // MSG_NOSIGNAL keeps a closed client from raising SIGPIPE; MSG_DONTWAIT makes a full
        // buffer answer EAGAIN, which goes back to the poll.
        const ssize_t written = ::send(socket, data + done, size_t(size - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return false;
        }
        done += written;
        if (countsAsBody)
            m_sent += written;
        m_lastProgressMs = steadyMs();
    }
    return true;
}

// Adds the new socket, then counts the sockets in m_answering whose client has not closed.
// POLLRDHUP with a zero timeout reports a peer that shut its side without waiting. The new socket
// is included, so the count is at least 1.
void StreamingHttpServer::countAnswering(int socket)
{
    std::lock_guard lock(m_answeringLock);
    m_answering.push_back(socket);
    int open = 0;
    for (const int answering : m_answering) {
        pollfd closed{answering, POLLRDHUP, 0};
        if (::poll(&closed, 1, 0) == 0 || !(closed.revents & (POLLRDHUP | POLLERR | POLLHUP)))
            ++open;
    }
    m_mostAtOnce = std::max(m_mostAtOnce.load(), open);
}

// Waits out the interval between pieces, reading and dropping anything the client sends. It
// returns false when stopping or when recv reads 0 bytes (an orderly close), so a departed client
// ends the answer early.
bool StreamingHttpServer::pause(int socket, std::chrono::milliseconds interval)
{
    const qint64 until = steadyMs() + interval.count();
    while (steadyMs() < until) {
        if (m_stopping)
            return false;
        // A client that closed the connection ends the wait.
        pollfd readable{socket, POLLIN, 0};
        if (::poll(&readable, 1, streamingPollMs) > 0) {
            char buffer[4096];
            if (::recv(socket, buffer, sizeof(buffer), MSG_DONTWAIT) == 0 || (readable.revents & (POLLERR | POLLHUP)))
                return false;
        }
    }
    return true;
}

void StreamingHttpServer::serve(int socket)
{
    // The request head; its body, if any, is not read.
    QByteArray received;
    // Reads until the blank line that ends the head; a client that closes first gets no answer and
    // is not counted in m_requests.
    while (!received.contains("\r\n\r\n")) {
        if (m_stopping)
            return;
        pollfd readable{socket, POLLIN, 0};
        if (::poll(&readable, 1, streamingPollMs) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::recv(socket, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return;
        received.append(buffer, got);
    }
    // Setting progress here starts the stall clock of blockUntilSentOrStalled at the request, not
    // at construction.
    m_lastProgressMs = steadyMs();
    ++m_requests;
    countAnswering(socket);
    // Removes this socket from m_answering on every return below, so later counts skip it.
    struct Answered {
        StreamingHttpServer& server;
        int socket;
        ~Answered()
        {
            std::lock_guard lock(server.m_answeringLock);
            std::erase(server.m_answering, socket);
        }
    } answered{*this, socket};

    const bool chunked = m_answer.framing == Framing::chunked;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(m_answer.status) + " Streamed\r\n";
    for (const auto& [name, value] : m_answer.headers)
        head += name + ": " + value + "\r\n";
    // Neither framing sends a length: a chunked body ends with the zero chunk, the other with the
    // close.
    head += chunked ? "transfer-encoding: chunked\r\n" : "connection: close\r\n";
    head += "\r\n";
    if (!sendAll(socket, head.constData(), head.size(), false))
        return;

    const QByteArray piece(m_answer.pieceBytes, 'x');
    for (qint64 left = m_answer.bodyBytes; left > 0;) {
        // Pauses before every piece but the first, because left is below bodyBytes only after one
        // piece went out.
        if (left < m_answer.bodyBytes && !pause(socket, m_answer.pieceInterval))
            return;
        const qint64 size = std::min(left, m_answer.pieceBytes);
        if (chunked) {
            // Chunk sizes are hex. With pieceBytes 65536 and bodyBytes 150000, the chunks are
            // 10000, 10000 and 49F0 (18928).
            const QByteArray size16 = QByteArray::number(size, 16) + "\r\n";
            if (!sendAll(socket, size16.constData(), size16.size(), false))
                return;
        }
        if (!sendAll(socket, piece.constData(), size, true))
            return;
        if (chunked && !sendAll(socket, "\r\n", 2, false))
            return;
        left -= size;
    }
    // The zero-size chunk ends a chunked body; shutting the write side then sends the end of
    // stream that ends a close-delimited body.
    if (chunked)
        sendAll(socket, "0\r\n\r\n", 5, false);
    ::shutdown(socket, SHUT_WR);
    // Let the client read to the end before the socket closes.
    for (int waited = 0; waited < 2000 && !m_stopping; waited += streamingPollMs) {
        pollfd readable{socket, POLLIN, 0};
        if (::poll(&readable, 1, streamingPollMs) > 0) {
            char buffer[4096];
            // A read of 0 bytes means the client closed, so the wait ends there.
            if (::recv(socket, buffer, sizeof(buffer), 0) <= 0)
                break;
        }
    }
}

} // namespace kestrovin::test
