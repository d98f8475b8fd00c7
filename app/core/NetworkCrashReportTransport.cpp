#include "app/core/NetworkCrashReportTransport.h"

#include <QCoro/QCoroSignal>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace kestrovin {

namespace {
constexpr int sendTimeoutMs = 8000;
constexpr int defaultRetryAfterSeconds = 60;
}

NetworkCrashReportTransport::NetworkCrashReportTransport(QObject* parent)
    : QObject(parent)
{
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

NetworkCrashReportTransport::~NetworkCrashReportTransport()
{
    for (QNetworkReply* reply : std::as_const(m_pending)) {
        reply->disconnect(this);
        reply->abort();
        delete reply;
    }
}

void NetworkCrashReportTransport::send(const QUrl& url, const Headers& headers, const QByteArray& body)
{
    if (m_blockedUntil.isValid() && QDateTime::currentDateTimeUtc() < m_blockedUntil)
        return; // the service asked us to hold back; the event is dropped like one refused
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    request.setTransferTimeout(sendTimeoutMs);
    QNetworkReply* reply = m_network.post(request, body);
    m_pending.insert(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void NetworkCrashReportTransport::finished(QNetworkReply* reply)
{
    m_pending.remove(reply);
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 429) {
        bool ok = false;
        const int seconds = reply->rawHeader("Retry-After").trimmed().toInt(&ok);
        m_blockedUntil = QDateTime::currentDateTimeUtc().addSecs(ok && seconds > 0 ? seconds : defaultRetryAfterSeconds);
    }
    reply->deleteLater();
    if (m_pending.isEmpty())
        emit drained();
}

QCoro::Task<> NetworkCrashReportTransport::flush(int timeoutMs)
{
    if (m_pending.isEmpty())
        co_return;
    co_await qCoro(this, &NetworkCrashReportTransport::drained, std::chrono::milliseconds(timeoutMs));
}

} // namespace kestrovin
