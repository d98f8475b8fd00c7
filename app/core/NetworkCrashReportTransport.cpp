/*
 * Sends crash-report envelopes as POST requests through one HttpClient per scheme, host and port,
 * kept in m_clients. send counts each request in m_pending and creates a promise for the first
 * one. deliver awaits the client's send and reports back through finished via a QPointer. finished
 * records a 429's wait and settles the promise once the count reaches zero. flush awaits that
 * promise's future under a time limit. While the engine clock is before m_blockedUntilMs, send
 * drops requests without sending.
 */
#include "app/core/NetworkCrashReportTransport.h"

#include "engine/async/Clock.h"
#include "engine/async/TimeLimit.h"
#include "engine/http/HttpClient.h"
#include "engine/http/HttpRequest.h"
#include "engine/http/HttpResponse.h"
#include "engine/http/RetryAfter.h"

#include <QUrlQuery>

namespace kestrovin {

namespace {

// One limit serves both connecting and receiving, so a stalled service costs at most about
// sendTimeout per phase.
HttpClientOptions defaultLimits()
{
    HttpClientOptions options;
    options.connectTimeout = NetworkCrashReportTransport::sendTimeout;
    options.receiveTimeout = NetworkCrashReportTransport::sendTimeout;
    return options;
}

} // namespace

NetworkCrashReportTransport::NetworkCrashReportTransport(QObject* parent)
    : NetworkCrashReportTransport(defaultLimits(), parent)
{
}

NetworkCrashReportTransport::NetworkCrashReportTransport(HttpClientOptions limits, QObject* parent)
    : QObject(parent)
    , m_limits(limits)
{
    // Forced whatever the caller passed, since only the status and headers are read from an
    // answer.
    m_limits.responseType = HttpResponseType::bytes;
}

NetworkCrashReportTransport::~NetworkCrashReportTransport()
{
    // Sends under way end as cancelled with their clients; a flush still waiting ends too.
    m_clients.clear();
    // Settles the shared promise with false so a flush still waiting does not stay pending after
    // the transport is gone.
    if (m_drained) {
        m_drained->addResult(false);
        m_drained->finish();
    }
}

bool NetworkCrashReportTransport::isHoldingBack() const
{
    // After a 429 at monotonic 10000 ms with a 60 s wait, sends are held back until 70000 ms.
    return m_blockedUntilMs && Clock::current().monotonicMs() < *m_blockedUntilMs;
}

std::shared_ptr<HttpClient> NetworkCrashReportTransport::clientFor(const QUrl& url)
{
    const QString base = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    // operator[] inserts a null pointer the first time a base is seen; the client is made just
    // below.
    std::shared_ptr<HttpClient>& client = m_clients[base];
    if (!client)
        client = std::make_shared<HttpClient>(base, m_limits);
    return client;
}

void NetworkCrashReportTransport::send(const QUrl& url, const Headers& headers, const QByteArray& body)
{
    if (isHoldingBack())
        return; // the service asked us to hold back; the event is dropped like one refused
    HttpRequest request = HttpRequest::post(url.path(QUrl::FullyEncoded));
    // HttpRequest::post takes only the path, so the URL's query items are copied into the request
    // one by one.
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        request.query.insert(key, value);
    for (const auto& [name, value] : headers)
        request.headers.add(QString::fromLatin1(name), QString::fromLatin1(value));
    request.body = body;
    // Every status is an answer here: a refusal is dropped, a 429 read for its wait.
    request.acceptStatus = &HttpRequest::anyStatus;

    // Only the first send of a busy stretch makes a promise; later ones share it until the count
    // drops back to zero.
    if (m_pending++ == 0) {
        m_drained = std::make_shared<QPromise<bool>>();
        m_drained->start();
    }
    // The task is started and not awaited. deliver is static and gets a QPointer, so a transport
    // destroyed mid-send is never touched.
    deliver(QPointer<NetworkCrashReportTransport>(this), clientFor(url), std::move(request));
}

QCoro::Task<> NetworkCrashReportTransport::deliver(QPointer<NetworkCrashReportTransport> self,
                                                   std::shared_ptr<HttpClient> http, HttpRequest request)
{
    std::optional<HttpResponse> answer;
    try {
        answer = co_await http->send(std::move(request));
    } catch (...) {
        // Not sent (refused, timed out, cancelled): crash reports are never retried.
    }
    // finished runs only while the transport still exists.
    if (self)
        self->finished(answer);
}

void NetworkCrashReportTransport::finished(const std::optional<HttpResponse>& answer)
{
    if (answer && answer->status == 429) {
        // Held at its longest before it becomes milliseconds: the service may name any number.
        const std::optional<std::chrono::seconds> asked =
            retryAfterDelay(answer->header(QStringLiteral("Retry-After")), longestRetryAfter);
        const std::chrono::seconds wait =
            asked && *asked > std::chrono::seconds(0) ? *asked : std::chrono::seconds(defaultRetryAfterSeconds);
        m_blockedUntilMs = Clock::current().monotonicMs() + std::chrono::milliseconds(wait).count();
    }
    if (--m_pending == 0 && m_drained) {
        // Cleared before it is settled, so a send started from here on begins a fresh promise.
        const std::shared_ptr<QPromise<bool>> drained = std::exchange(m_drained, nullptr);
        drained->addResult(true);
        drained->finish();
    }
}

QCoro::Task<> NetworkCrashReportTransport::flush(int timeoutMs)
{
    // Nothing under way: returns at once without touching the clock.
    if (m_pending == 0 || !m_drained)
        co_return;
    const QFuture<bool> drained = m_drained->future();
    // The time limit's outcome is not inspected; flush ends either when every send is drained or
    // when timeoutMs has passed.
    co_await withTimeLimit(drained, Clock::Duration(timeoutMs), false);
}

} // namespace kestrovin
