/*
 * A minimal HTTP/1.1 server on the loopback interface for crash-reporting tests. dsn() builds a
 * client key that points at it. Each connection's bytes collect in m_buffers until the headers and
 * a body of Content-Length bytes are present. The request is then parsed into a Request, appended
 * to m_requests and answered with 200 and "{}". Parsed bytes are removed from the buffer, so later
 * requests on the same connection start cleanly.
 */
#pragma once

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace kestrovin::test {

// A tiny HTTP endpoint on 127.0.0.1 that records every request and answers 200.
class FakeCrashEndpoint {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // Header lookup is case-insensitive and returns the first match, or an empty array when
        // the header is absent.
        QByteArray header(const QByteArray& name) const
        {
            for (const auto& [key, value] : headers) {
                if (key.compare(name, Qt::CaseInsensitive) == 0)
                    return value;
            }
            return {};
        }
        // The event of an envelope: its third line.
        QJsonObject event() const { return QJsonDocument::fromJson(body.split('\n').value(2)).object(); }
    };

    FakeCrashEndpoint()
    {
        // No port is given, so the system picks a free one; dsn() reads it back.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // The socket is the context object, so the connection drops when the socket is
                // deleted after it disconnects.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // The default key is 32 hex digits, and the path 42 becomes the project id.
    QString dsn(const QString& key = QStringLiteral("0123456789abcdef0123456789abcdef")) const
    {
        return QStringLiteral("http://%1@127.0.0.1:%2/42").arg(key).arg(m_server.serverPort());
    }
    const QList<Request>& requests() const { return m_requests; }

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // Nothing is parsed until the blank line ending the headers has arrived.
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        // Lines split on '\n' alone, and trimmed() later removes the '\r' left at each end.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // A line without a colon gives -1 here, so both name and value become the whole
            // trimmed line.
            const qsizetype colon = lines[i].indexOf(':');
            const QByteArray name = lines[i].left(colon).trimmed();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // The body is not complete yet. The buffer stays as is and is parsed again from its start
        // on the next readyRead.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // Only this request's bytes are removed, leaving any bytes that follow for a later call.
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: application/json\r\n\r\n{}");
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Request> m_requests;
};

} // namespace kestrovin::test
