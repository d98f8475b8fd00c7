#pragma once

#include "tests/support/FakeHttpAnswer.h"
#include "tests/support/RecordedHttpRequest.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace kestrovin::test {

// An HTTP/1.1 server on 127.0.0.1 inside the test process, on a port of its own. It
// answers by method and path with scripted answers (status, headers, body, a delay, a
// dropped connection, an answer held until the test releases it, a body sent in slow
// pieces, chunked or ended by closing the connection) and records every request.
// Unrouted requests get 404 "no route".
//
// The HTTPS form presents a certificate for 127.0.0.1 signed by
// TestCertificateAuthority::shared(); clients trust it only once that CA is installed.
//
//   FakeHttpServer server;
//   server.on("GET", "/ping", FakeHttpAnswer::json(R"({"ok":true})"));
//   HttpClient client(server.baseUrl());
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Scheme { http, https };
    using Handler = std::function<FakeHttpAnswer(const RecordedHttpRequest& request)>;

    explicit FakeHttpServer(Scheme scheme = Scheme::http, QObject* parent = nullptr);
    // The form at a fixed port, for a program whose addresses are built in. It throws,
    // naming the port, when that port is taken: a silent fallback to another port would
    // leave the program talking to whatever holds it.
    FakeHttpServer(Scheme scheme, quint16 fixedPort, QObject* parent = nullptr);
    ~FakeHttpServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    QString baseUrl() const;

    // The standing answer of a route, given to every request that no `once` answer takes.
    void on(const QByteArray& method, const QString& path, FakeHttpAnswer answer);
    void on(const QByteArray& method, const QString& path, Handler handler);
    // One-time answers, used in the order given before the standing answer.
    void once(const QByteArray& method, const QString& path, FakeHttpAnswer answer);

    const QList<RecordedHttpRequest>& requests() const;
    // The requests that matched no route (those answered 404 "no route").
    const QList<RecordedHttpRequest>& unroutedRequests() const { return m_unrouted; }
    QList<RecordedHttpRequest> requestsTo(const QByteArray& method, const QString& path) const;
    // Spins the event loop until at least `count` requests arrived.
    bool waitForRequests(int count, int timeoutMs = 5000) const;
    void clearRequests();

    // Held answers whose connection is still open.
    int heldCount() const;
    // Sends every held answer, oldest first.
    void release();
    // Sends the oldest held answer; false when none is held.
    bool releaseOne();

    int connectionCount() const;
    // Keeps at most `count` connections open, as a loaded server that accepts only a few
    // at a time: later ones wait in the system's queue of the listening port, and beyond
    // its length the system drops their attempts to connect.
    void acceptAtMost(int count);

private:
    struct Connection;
    struct Route;

    void acceptPending();
    void readFrom(const std::shared_ptr<Connection>& connection);
    void handle(const std::shared_ptr<Connection>& connection, RecordedHttpRequest request);
    FakeHttpAnswer answerFor(const RecordedHttpRequest& request);
    void answer(const std::shared_ptr<Connection>& connection, FakeHttpAnswer answer);
    void writeAnswer(const std::shared_ptr<Connection>& connection, const FakeHttpAnswer& answer);
    void finishAnswer(const std::shared_ptr<Connection>& connection);
    Route& route(const QByteArray& method, const QString& path);

    Scheme m_scheme;
    QTcpServer* m_server = nullptr;
    QList<std::shared_ptr<Route>> m_routes;
    QList<RecordedHttpRequest> m_requests;
    QList<RecordedHttpRequest> m_unrouted;
    QList<std::pair<std::weak_ptr<Connection>, FakeHttpAnswer>> m_held;
    QList<std::shared_ptr<Connection>> m_connections;
    int m_connectionsSeen = 0;
    int m_acceptLimit = 0;
};

} // namespace kestrovin::test
