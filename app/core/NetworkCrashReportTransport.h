#pragma once

#include "app/core/CrashReportTransport.h"
#include "engine/http/HttpClientOptions.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <memory>
#include <optional>

namespace kestrovin {

class HttpClient;
struct HttpRequest;
struct HttpResponse;

// Posts envelopes through the engine's HTTP client (the installed HTTPS trust, no
// cookies, no redirects followed) on the thread it lives on. A 429 answer stops sending
// for the time its Retry-After names (at most an hour), on the engine clock; a failed send is dropped,
// never retried.
class NetworkCrashReportTransport : public QObject, public CrashReportTransport {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds sendTimeout{8000};
    static constexpr qint64 defaultRetryAfterSeconds = 60;
    // A longer Retry-After holds back for this long.
    static constexpr std::chrono::seconds longestRetryAfter{3600};

    explicit NetworkCrashReportTransport(QObject* parent = nullptr);
    // With the given connect and receive limits.
    explicit NetworkCrashReportTransport(HttpClientOptions limits, QObject* parent = nullptr);
    ~NetworkCrashReportTransport() override;

    void send(const QUrl& url, const Headers& headers, const QByteArray& body) override;
    // Ends when every send under way has ended, or once `timeoutMs` has passed on the
    // engine clock, whichever comes first.
    QCoro::Task<> flush(int timeoutMs) override;

    int pendingCount() const { return m_pending; }
    bool isHoldingBack() const;

private:
    static QCoro::Task<> deliver(QPointer<NetworkCrashReportTransport> self, std::shared_ptr<HttpClient> http,
                                 HttpRequest request);
    void finished(const std::optional<HttpResponse>& answer);
    std::shared_ptr<HttpClient> clientFor(const QUrl& url);

    HttpClientOptions m_limits;
    QHash<QString, std::shared_ptr<HttpClient>> m_clients; // by base URL
    int m_pending = 0;
    std::shared_ptr<QPromise<bool>> m_drained; // while sends are under way
    std::optional<qint64> m_blockedUntilMs;    // monotonic, engine clock
};

} // namespace kestrovin
