#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kestrovin::test {

// An HTTP/1.1 server on 127.0.0.1 that runs on threads of its own and makes its answer
// body up as it sends it: a test can serve hundreds of megabytes without holding them,
// and the server goes on sending while the test's own thread is busy. Every request gets
// the same answer. It counts the bytes of the body that the kernel took from it, which
// bounds what a client can have read of it.
class StreamingHttpServer {
public:
    enum class Framing {
        chunked,       // "transfer-encoding: chunked", no length
        closeDelimited, // no length: the body ends when the connection closes
    };
    struct Answer {
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
        Framing framing = Framing::chunked;
        qint64 bodyBytes = 0;
        // Pieces of the body, each written as soon as the kernel takes it (each one chunk
        // when chunked).
        qint64 pieceBytes = 64 * 1024;
        // The pause before each piece after the first: a trickling body.
        std::chrono::milliseconds pieceInterval{0};
    };

    explicit StreamingHttpServer(Answer answer);
    ~StreamingHttpServer();
    StreamingHttpServer(const StreamingHttpServer&) = delete;
    StreamingHttpServer& operator=(const StreamingHttpServer&) = delete;

    quint16 port() const { return m_port; }
    QString baseUrl() const;

    int requestCount() const { return m_requests.load(); }
    // The most requests that were being answered at once, counted as each one comes:
    // an earlier one whose client has already closed its connection no longer counts,
    // though this server may not have seen the close yet.
    int mostAtOnce() const { return m_mostAtOnce.load(); }
    qint64 bodyBytesSent() const { return m_sent.load(); }

    // Blocks the calling thread, as a thread busy with other work would be, until at least
    // `bytes` of the body went out, or the client stopped taking them (nothing went out
    // for `stall` after the first request came), or `limit` passed. Answers the bytes sent.
    qint64 blockUntilSentOrStalled(qint64 bytes, std::chrono::milliseconds stall, std::chrono::milliseconds limit) const;

private:
    void acceptLoop();
    void serve(int socket);
    bool sendAll(int socket, const char* data, qint64 size, bool countsAsBody);
    bool pause(int socket, std::chrono::milliseconds interval);
    void countAnswering(int socket);

    Answer m_answer;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_mostAtOnce{0};
    std::mutex m_answeringLock;
    std::vector<int> m_answering;
    std::atomic<qint64> m_sent{0};
    std::atomic<qint64> m_lastProgressMs{0};
    std::thread m_acceptor;
    std::mutex m_servingLock;
    std::vector<std::thread> m_serving;
};

} // namespace kestrovin::test
