#include "engine/http/HttpExchange.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>

#include <utility>

namespace kestrovin {

namespace {

// Errors Qt raises for an answer that did arrive, only with a status it frowns on.
bool isStatusError(QNetworkReply::NetworkError error)
{
    const int code = error;
    return (code >= 201 && code <= 299) || code == QNetworkReply::ProtocolInvalidOperationError
        || (code >= 401 && code <= 499);
}

QString errorName(QNetworkReply::NetworkError error)
{
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QString::number(error);
}

HttpFailureKind kindOf(QNetworkReply::NetworkError error, bool connected, bool sawSslErrors)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return HttpFailureKind::connectionError;
    case QNetworkReply::TimeoutError:
        return connected ? HttpFailureKind::receiveTimeout : HttpFailureKind::connectTimeout;
    case QNetworkReply::OperationCanceledError:
        return HttpFailureKind::cancellation;
    case QNetworkReply::SslHandshakeFailedError:
        return sawSslErrors ? HttpFailureKind::badCertificate : HttpFailureKind::connectionError;
    default:
        return HttpFailureKind::other;
    }
}

} // namespace

QFuture<HttpExchangeResult> HttpExchange::start(QNetworkReply* reply, bool sendsBody, Limits limits,
                                                std::optional<CancelToken> cancelToken,
                                                std::function<bool(int status)> bodyWanted)
{
    auto* exchange = new HttpExchange(reply, sendsBody, limits, std::move(cancelToken), std::move(bodyWanted));
    return exchange->m_promise.future();
}

HttpExchange::HttpExchange(QNetworkReply* reply, bool sendsBody, Limits limits, std::optional<CancelToken> cancelToken,
                           std::function<bool(int status)> bodyWanted)
    : QObject(reply)
    , m_reply(reply)
    , m_sendsBody(sendsBody)
    , m_limits(limits)
    , m_cancelToken(std::move(cancelToken))
    , m_bodyWanted(std::move(bodyWanted))
{
    m_promise.start();
    // Without a bound Qt's network thread reads on as fast as the server sends, whatever
    // this thread has taken so far: a chunked body of a gigabyte would pile up in memory
    // before the limit below is ever checked.
    reply->setReadBufferSize(readAhead);
    // Qt starts a request that sends a body of its own on the next turn of the event
    // loop, and only a bound set after that start reaches its network thread: it is set
    // again then (queued behind the start), and once more when the request is out.
    QMetaObject::invokeMethod(this, &HttpExchange::boundReadAhead, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::requestSent, this, &HttpExchange::boundReadAhead);
    m_connectTimer.setSingleShot(true);
    m_receiveTimer.setSingleShot(true);
    m_totalTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        abortWith(HttpFailureKind::connectTimeout,
                  QStringLiteral("no connection within %1 ms").arg(m_limits.connect.count()));
    });
    connect(&m_receiveTimer, &QTimer::timeout, this, [this] {
        abortWith(HttpFailureKind::receiveTimeout,
                  QStringLiteral("no answer data within %1 ms").arg(m_limits.receive.count()));
    });
    connect(&m_totalTimer, &QTimer::timeout, this, [this] {
        abortWith(HttpFailureKind::totalTimeout,
                  QStringLiteral("no complete answer within %1 ms").arg(m_limits.total.count()));
    });

    connect(reply, &QNetworkReply::encrypted, this, &HttpExchange::connected);
    connect(reply, &QNetworkReply::requestSent, this, &HttpExchange::requestOut);
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        if (sent > 0)
            connected();
        if (total > 0 && sent == total)
            requestOut();
    });
    // A status that decides without its body ends the exchange first; then the length
    // checks: an answer refused for its size is not waited for.
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::endAtHeadUnlessBodyWanted);
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::checkAnnouncedLength);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) { checkBodySoFar(received); });
    connect(reply, &QNetworkReply::readyRead, this, &HttpExchange::takeBody);
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::answerProgress);
    connect(reply, &QNetworkReply::readyRead, this, &HttpExchange::answerProgress);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpExchange::answerProgress);
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) { m_sslErrors += errors; });
    connect(reply, &QNetworkReply::finished, this, &HttpExchange::replyFinished);

    m_connectTimer.start(m_limits.connect);
    m_totalTimer.start(m_limits.total);
    if (m_cancelToken) {
        m_cancelCallback = m_cancelToken->onCancel([this] { abortWith(HttpFailureKind::cancellation, QStringLiteral("cancelled")); });
    }
}

HttpExchange::~HttpExchange()
{
    // Only reached unsettled when the reply goes away with its client.
    HttpExchangeResult closed;
    closed.kind = HttpFailureKind::cancellation;
    closed.reason = QStringLiteral("the HTTP client was closed");
    settle(std::move(closed));
}

void HttpExchange::connected()
{
    if (m_connected)
        return;
    m_connected = true;
    m_connectTimer.stop();
    if (!m_sendsBody)
        requestOut();
}

void HttpExchange::requestOut()
{
    connected();
    if (m_receiving)
        return;
    m_receiving = true;
    m_receiveTimer.start(m_limits.receive);
}

void HttpExchange::answerProgress()
{
    if (m_settled || m_abort)
        return;
    connected();
    m_receiving = true;
    m_receiveTimer.start(m_limits.receive);
}

void HttpExchange::boundReadAhead()
{
    if (!m_settled)
        m_reply->setReadBufferSize(readAhead);
}

void HttpExchange::endAtHeadUnlessBodyWanted()
{
    if (m_settled || m_abort || !m_bodyWanted)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || m_bodyWanted(status.toInt()))
        return;
    HttpExchangeResult head;
    head.answered = true;
    readHead(head);
    settle(std::move(head));
    // The rest of the body is never read; the connection it was coming on goes with it.
    m_reply->abort();
}

void HttpExchange::checkAnnouncedLength()
{
    // The length of an answer to HEAD describes a body that is never sent.
    if (m_reply->operation() == QNetworkAccessManager::HeadOperation)
        return;
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    bool known = false;
    const qint64 length = announced.toLongLong(&known);
    if (announced.isValid() && known && length > m_limits.maxBodyBytes) {
        abortWith(HttpFailureKind::bodyTooLarge, QStringLiteral("an answer of %1 bytes, more than the %2 allowed")
                                                     .arg(length)
                                                     .arg(m_limits.maxBodyBytes));
    }
}

void HttpExchange::checkBodySoFar(qint64 received)
{
    if (received > m_limits.maxBodyBytes) {
        abortWith(HttpFailureKind::bodyTooLarge,
                  QStringLiteral("an answer of more than the %1 bytes allowed").arg(m_limits.maxBodyBytes));
    }
}

void HttpExchange::takeBody()
{
    if (m_settled || m_abort)
        return;
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0)
        return;
    if (m_body.size() + available > m_limits.maxBodyBytes) {
        abortWith(HttpFailureKind::bodyTooLarge,
                  QStringLiteral("an answer of more than the %1 bytes allowed").arg(m_limits.maxBodyBytes));
        return;
    }
    // Taking the bytes out lets Qt read the next ones.
    m_body += m_reply->read(available);
}

void HttpExchange::abortWith(HttpFailureKind kind, const QString& reason)
{
    if (m_settled || m_abort)
        return;
    m_abort = std::make_pair(kind, reason);
    // The body is never read, but what the server said about it came first: a caller may
    // still go by the status (a rate limit with a large page, a redirect).
    if (kind == HttpFailureKind::bodyTooLarge)
        readHead(m_refusedHead);
    m_reply->abort();
}

void HttpExchange::readHead(HttpExchangeResult& result) const
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    result.status = status.toInt();
    result.headers = HttpHeaders();
    for (const auto& [name, value] : m_reply->rawHeaderPairs())
        result.headers.add(QString::fromLatin1(name), QString::fromLatin1(value));
}

void HttpExchange::replyFinished()
{
    if (m_settled) {
        // Ended at its head, or closed with its client.
        m_reply->deleteLater();
        return;
    }
    HttpExchangeResult result;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = m_reply->error();
    if (m_abort) {
        if (m_abort->first == HttpFailureKind::bodyTooLarge)
            result = m_refusedHead;
        result.kind = m_abort->first;
        result.reason = m_abort->second;
    } else if (status.isValid() && (error == QNetworkReply::NoError || isStatusError(error))) {
        result.answered = true;
        readHead(result);
        result.body = std::exchange(m_body, {});
        // The last piece came with the end: refused all the same, and never taken in.
        if (result.body.size() + m_reply->bytesAvailable() > m_limits.maxBodyBytes) {
            result.answered = false;
            result.body.clear();
            result.kind = HttpFailureKind::bodyTooLarge;
            result.reason = QStringLiteral("an answer of more than the %1 bytes allowed").arg(m_limits.maxBodyBytes);
        } else {
            result.body += m_reply->readAll();
        }
    } else {
        result.kind = kindOf(error, m_connected, !m_sslErrors.isEmpty());
        if (result.kind == HttpFailureKind::badCertificate) {
            QStringList texts;
            for (const QSslError& sslError : std::as_const(m_sslErrors))
                texts.append(sslError.errorString());
            texts.removeDuplicates();
            result.reason = QStringLiteral("bad certificate (%1)").arg(texts.join(QStringLiteral("; ")));
        } else {
            // The name of the error only: Qt's own error text quotes the whole URL, query included.
            result.reason = QStringLiteral("%1 (%2)").arg(httpFailureKindName(result.kind), errorName(error));
        }
    }
    settle(std::move(result));
    m_reply->deleteLater();
}

void HttpExchange::settle(HttpExchangeResult result)
{
    if (m_settled)
        return;
    m_settled = true;
    m_connectTimer.stop();
    m_receiveTimer.stop();
    m_totalTimer.stop();
    if (m_cancelToken)
        m_cancelToken->removeCallback(m_cancelCallback);
    m_promise.addResult(std::move(result));
    m_promise.finish();
}

} // namespace kestrovin
