/*
 * Runs a local HTTP or HTTPS server that answers with scripted FakeHttpAnswers and records every
 * request. Accepted sockets become Connection records; readFrom buffers their bytes, takeRequest
 * cuts complete requests off the front, handle records each and asks answerFor for its answer, and
 * answer and writeAnswer send it at once, after a delay, in timed pieces or when released. A
 * connection answers one request at a time: answering stays set from handle until finishAnswer,
 * which schedules another read for requests that queued meanwhile. Lambdas hold connections by
 * weak_ptr, so work pending for a removed connection does nothing.
 */
#include "tests/support/FakeHttpServer.h"

#include "tests/support/Await.h"
#include "tests/support/TestCertificateAuthority.h"

#include <deque>
#include <QHostAddress>
#include <QPointer>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

namespace kestrovin::test {

// buffer holds received bytes not yet parsed; while answering is set no further request is parsed;
// id is the 1-based order of acceptance, copied into each of its requests.
struct FakeHttpServer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool answering = false;
    int id = 0;
};

// Queued once answers are used first, one per request in order; the standing handler answers every
// request after they run out.
struct FakeHttpServer::Route {
    QByteArray method;
    QString path;
    std::deque<FakeHttpAnswer> once;
    Handler standing;
};

namespace {

// Unlisted codes still get a well-formed status line, with the word Status as the reason.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Form encoding: '+' becomes a space before percent decoding, so "a+b%2B" decodes to "a b+".
QString decodeQueryPart(QByteArray part)
{
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}

// Case-insensitive, so a scripted "Content-Length" stops writeAnswer from adding its own.
bool hasHeader(const FakeHttpAnswer& answer, const QByteArray& name)
{
    for (const auto& [field, value] : answer.headers) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Parses one complete request off the front of the buffer; none while it is incomplete.
std::optional<RecordedHttpRequest> takeRequest(QByteArray& buffer)
{
    // The head ends at the first blank line; lines are split on '\n' and trimmed, which drops each
    // '\r'.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    RecordedHttpRequest request;
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    const qsizetype mark = target.indexOf('?');
    request.path = QUrl::fromPercentEncoding(mark < 0 ? target : target.left(mark));
    if (mark >= 0) {
        request.rawQuery = target.mid(mark + 1);
        for (const QByteArray& pair : request.rawQuery.split('&')) {
            if (pair.isEmpty())
                continue;
            // A pair without '=' gets a null value, so "?flag&a=1" records (flag, null) and (a,
            // 1); empty pairs from "&&" are skipped.
            const qsizetype equals = pair.indexOf('=');
            request.query.append({decodeQueryPart(equals < 0 ? pair : pair.left(equals)),
                                  equals < 0 ? QString() : decodeQueryPart(pair.mid(equals + 1))});
        }
    }
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // colon <= 0 skips lines with no colon and lines whose name would be empty.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // A 40-byte head, 4 bytes of blank line and content-length 5 need 49 bytes; with fewer the
    // buffer is left untouched until more arrives. Without content-length the body is empty.
    const qsizetype total = headEnd + 4 + contentLength;
    if (buffer.size() < total)
        return std::nullopt;
    request.body = buffer.mid(headEnd + 4, contentLength);
    // Only now is the request consumed; bytes after it stay for the next call.
    buffer.remove(0, total);
    return request;
}

} // namespace

FakeHttpServer::FakeHttpServer(Scheme scheme, QObject* parent)
    : FakeHttpServer(scheme, 0, parent)
{
}

FakeHttpServer::FakeHttpServer(Scheme scheme, quint16 fixedPort, QObject* parent)
    : QObject(parent)
    , m_scheme(scheme)
{
    // HTTPS listeners use the shared test certificate authority's server configuration.
    if (scheme == Scheme::https) {
        auto* server = new QSslServer(this);
        server->setSslConfiguration(TestCertificateAuthority::shared().serverConfiguration());
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &FakeHttpServer::acceptPending);
    // Port 0 lets the system pick a free port; a fixed port that cannot be bound makes the
    // constructor throw with Qt's error text.
    if (!m_server->listen(QHostAddress::LocalHost, fixedPort)) {
        const QString where = fixedPort == 0 ? QStringLiteral("127.0.0.1")
                                             : QStringLiteral("127.0.0.1:%1 (%2)").arg(fixedPort).arg(m_server->errorString());
        throw std::runtime_error(("the fake HTTP server cannot listen on " + where).toStdString());
    }
}

FakeHttpServer::~FakeHttpServer()
{
    // Cuts this object's slots off every live socket, so signals emitted while the sockets are
    // torn down do not call back into a server being destroyed.
    for (const auto& connection : std::as_const(m_connections)) {
        if (connection->socket)
            connection->socket->disconnect(this);
    }
}

quint16 FakeHttpServer::port() const
{
    return m_server->serverPort();
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_scheme == Scheme::https ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port());
}

// Returns the route for this exact method and path, appending an empty one if none exists;
// shared_ptr keeps the returned reference valid as the list grows.
FakeHttpServer::Route& FakeHttpServer::route(const QByteArray& method, const QString& path)
{
    for (const auto& existing : std::as_const(m_routes)) {
        if (existing->method == method && existing->path == path)
            return *existing;
    }
    auto created = std::make_shared<Route>();
    created->method = method;
    created->path = path;
    m_routes.append(created);
    return *created;
}

void FakeHttpServer::on(const QByteArray& method, const QString& path, FakeHttpAnswer answer)
{
    // Replaces any earlier standing answer of the route; its queued once answers still go first.
    route(method, path).standing = [answer](const RecordedHttpRequest&) { return answer; };
}

void FakeHttpServer::on(const QByteArray& method, const QString& path, Handler handler)
{
    route(method, path).standing = std::move(handler);
}

void FakeHttpServer::once(const QByteArray& method, const QString& path, FakeHttpAnswer answer)
{
    route(method, path).once.push_back(std::move(answer));
}

const QList<RecordedHttpRequest>& FakeHttpServer::requests() const
{
    return m_requests;
}

QList<RecordedHttpRequest> FakeHttpServer::requestsTo(const QByteArray& method, const QString& path) const
{
    QList<RecordedHttpRequest> matching;
    for (const RecordedHttpRequest& request : m_requests) {
        if (request.method == method && request.path == path)
            matching.append(request);
    }
    return matching;
}

// Counts every request recorded since the last clearRequests, so waitForRequests(2) is true at
// once if two came earlier.
bool FakeHttpServer::waitForRequests(int count, int timeoutMs) const
{
    return spinUntil([&] { return m_requests.size() >= count; }, timeoutMs);
}

void FakeHttpServer::clearRequests()
{
    m_requests.clear();
    m_unrouted.clear();
}

int FakeHttpServer::heldCount() const
{
    int count = 0;
    // Counts only held answers whose connection is still connected; entries of closed connections
    // stay until releaseOne skips them.
    for (const auto& [connection, answer] : m_held) {
        const auto live = connection.lock();
        if (live && live->socket && live->socket->state() == QAbstractSocket::ConnectedState)
            ++count;
    }
    return count;
}

void FakeHttpServer::release()
{
    while (releaseOne()) {
    }
}

// Releases the oldest held answer, clearing its delay with the hold so it goes out at once.
// Entries whose client has gone are dropped and the next is tried; false means none was left.
bool FakeHttpServer::releaseOne()
{
    while (!m_held.isEmpty()) {
        auto [connection, held] = m_held.takeFirst();
        const auto live = connection.lock();
        if (!live || !live->socket || live->socket->state() != QAbstractSocket::ConnectedState)
            continue;
        held.holdUntilReleased = false;
        held.delayMs = 0;
        answer(live, std::move(held));
        return true;
    }
    return false;
}

int FakeHttpServer::connectionCount() const
{
    return m_connectionsSeen;
}

void FakeHttpServer::acceptAtMost(int count)
{
    m_acceptLimit = count;
    // Qt takes no more from the system's queue than it holds unclaimed.
    m_server->setMaxPendingConnections(1);
}

void FakeHttpServer::acceptPending()
{
    // A limit of 0 or less means no cap; at the cap the rest stay queued until a disconnect
    // schedules another pass.
    while (m_acceptLimit <= 0 || m_connections.size() < m_acceptLimit) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        // m_connectionsSeen only grows, so ids start at 1 and are never reused.
        connection->id = ++m_connectionsSeen;
        m_connections.append(connection);
        std::weak_ptr<Connection> weak = connection;
        connect(socket, &QTcpSocket::readyRead, this, [this, weak] {
            if (const auto live = weak.lock())
                readFrom(live);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, weak, socket] {
            // deleteLater, because the socket is still emitting this signal.
            socket->deleteLater();
            if (const auto live = weak.lock())
                m_connections.removeOne(live);
            // Deferred to the event loop so the next accept pass does not run inside the socket's
            // own signal; without a limit nothing waits to be taken.
            if (m_acceptLimit > 0)
                QTimer::singleShot(0, this, &FakeHttpServer::acceptPending);
        });
        // Reads at once, since the client may have sent its request before readyRead was
        // connected.
        readFrom(connection);
    }
}

void FakeHttpServer::readFrom(const std::shared_ptr<Connection>& connection)
{
    if (!connection->socket)
        return;
    connection->buffer += connection->socket->readAll();
    // One request at a time per connection, as HTTP/1.1 without pipelining sends them.
    while (!connection->answering) {
        std::optional<RecordedHttpRequest> request = takeRequest(connection->buffer);
        if (!request)
            return;
        request->connection = connection->id;
        // An answer written at once clears answering before handle returns and the loop takes the
        // next buffered request; delayed, held or trickled answers leave it set and the rest waits
        // in the buffer.
        handle(connection, std::move(*request));
    }
}

void FakeHttpServer::handle(const std::shared_ptr<Connection>& connection, RecordedHttpRequest request)
{
    // Recorded before answering, so requests() also lists held and dropped requests.
    m_requests.append(request);
    connection->answering = true;
    FakeHttpAnswer scripted = answerFor(request);
    if (scripted.holdUntilReleased) {
        m_held.append({connection, std::move(scripted)});
        return;
    }
    answer(connection, std::move(scripted));
}

FakeHttpAnswer FakeHttpServer::answerFor(const RecordedHttpRequest& request)
{
    // route keeps method and path unique, so at most one route matches; a match with no once
    // answers left and no standing handler ends in the 404 below.
    for (const auto& candidate : std::as_const(m_routes)) {
        if (candidate->method != request.method || candidate->path != request.path)
            continue;
        if (!candidate->once.empty()) {
            FakeHttpAnswer next = std::move(candidate->once.front());
            candidate->once.pop_front();
            return next;
        }
        if (candidate->standing)
            return candidate->standing(request);
    }
    // Unmatched requests are also kept in m_unrouted and get a plain-text 404 naming them.
    m_unrouted.append(request);
    return FakeHttpAnswer::text("no route for " + request.method + ' ' + request.path.toUtf8(), 404);
}

void FakeHttpServer::answer(const std::shared_ptr<Connection>& connection, FakeHttpAnswer scripted)
{
    if (!connection->socket)
        return;
    std::weak_ptr<Connection> weak = connection;
    // The answer is copied and the connection held weakly, so a delayed send to a connection
    // already gone does nothing.
    auto send = [this, weak, scripted] {
        const auto live = weak.lock();
        if (!live || !live->socket)
            return;
        if (scripted.dropConnection) {
            live->socket->abort();
            return;
        }
        writeAnswer(live, scripted);
    };
    // The socket is the timer's context, so a delayed send is dropped if the socket is deleted
    // first.
    if (scripted.delayMs > 0)
        QTimer::singleShot(scripted.delayMs, connection->socket, send);
    else
        send();
}

void FakeHttpServer::writeAnswer(const std::shared_ptr<Connection>& connection, const FakeHttpAnswer& scripted)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(scripted.status) + ' ' + reasonPhrase(scripted.status) + "\r\n";
    for (const auto& [name, value] : scripted.headers)
        head += name + ": " + value + "\r\n";
    // One framing header only: chunked first, then close-delimited, then a computed content-length
    // unless the script gave one.
    if (scripted.chunkedEncoding)
        head += "transfer-encoding: chunked\r\n";
    else if (scripted.unsized)
        head += "connection: close\r\n";
    else if (!hasHeader(scripted, "content-length"))
        head += "content-length: " + QByteArray::number(scripted.body.size()) + "\r\n";
    head += "\r\n";

    const int chunks = std::max(1, scripted.chunkCount);
    // Rounded-up division, at least 1 byte: a 10-byte body in 3 chunks gives 4-byte pieces sent as
    // 4, 4 and 2; an empty body gives no pieces.
    const qsizetype pieceSize = std::max<qsizetype>(1, (scripted.body.size() + chunks - 1) / chunks);
    const bool closeAtEnd = scripted.unsized && !scripted.chunkedEncoding;
    auto pieces = std::make_shared<QList<QByteArray>>();
    for (qsizetype at = 0; at < scripted.body.size(); at += pieceSize) {
        const QByteArray piece = scripted.body.mid(at, pieceSize);
        // Each chunk is its size in hex, CRLF, the data and CRLF; a 26-byte piece starts "1a".
        pieces->append(scripted.chunkedEncoding ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece);
    }
    // The zero-length closing chunk is its own piece, written on the last tick.
    if (scripted.chunkedEncoding)
        pieces->append("0\r\n\r\n");
    // One chunk, or a body too small to split, goes out with the head in a single write.
    if (chunks == 1 || pieces->size() <= 1) {
        connection->socket->write(head + pieces->join());
        // A close-delimited body ends only when the connection closes, so finishAnswer is not
        // called and no further request is taken.
        if (closeAtEnd)
            connection->socket->disconnectFromHost();
        else
            finishAnswer(connection);
        return;
    }
    connection->socket->write(head);
    // Parented to the socket so it dies with it; the head goes now and one piece per tick.
    auto* timer = new QTimer(connection->socket);
    std::weak_ptr<Connection> weak = connection;
    connect(timer, &QTimer::timeout, this, [this, weak, pieces, timer, closeAtEnd] {
        const auto live = weak.lock();
        if (!live || !live->socket || pieces->isEmpty()) {
            timer->deleteLater();
            return;
        }
        live->socket->write(pieces->takeFirst());
        if (pieces->isEmpty()) {
            timer->deleteLater();
            if (closeAtEnd)
                live->socket->disconnectFromHost();
            else
                finishAnswer(live);
        }
    });
    // The first piece follows one interval after the head: 3 pieces 100 ms apart complete the body
    // 300 ms after the head.
    timer->start(scripted.chunkIntervalMs);
}

void FakeHttpServer::finishAnswer(const std::shared_ptr<Connection>& connection)
{
    // Cleared before the deferred read, so requests that arrived during the answer are taken on
    // the next event-loop turn instead of inside the write.
    connection->answering = false;
    // Take up a request that arrived while this one was being answered.
    QTimer::singleShot(0, this, [this, weak = std::weak_ptr<Connection>(connection)] {
        if (const auto live = weak.lock())
            readFrom(live);
    });
}

} // namespace kestrovin::test
