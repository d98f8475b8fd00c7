#pragma once

#include "engine/http/HttpClient.h"
#include "engine/http/QueuedHttpInterceptor.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace kestrovin {

class ProxySessionService;

// Puts the session token on each request of one client (the content server's proxy
// client) and, when the server refuses a request with 401, mints a fresh token and
// sends the request once more. Request steps run one at a time, as do error steps, so
// a burst of requests shares one mint and a resend holds back other refused requests
// until it has its answer.
class ProxySessionInterceptor : public QueuedHttpInterceptor {
public:
    ProxySessionInterceptor(std::shared_ptr<ProxySessionService> sessions, HttpClient* http);
    ~ProxySessionInterceptor() override;

    QCoro::Task<HttpRequest> attachBearerToken(HttpRequest request);
    QCoro::Task<HttpResponse> retryRefusedRequest(HttpFailure failure);

    // The token for the request's "steamid" query parameter; none when it names none.
    QCoro::Task<std::optional<QString>> tokenForRequest(HttpRequest request);
    static bool shouldRetryWithFreshToken(const HttpFailure& failure);

    // Made at the first resend; none before.
    HttpClient* retryHttp() const { return m_retryHttp.get(); }

protected:
    QCoro::Task<HttpRequest> handleRequest(HttpRequest request) override;
    QCoro::Task<HttpResponse> handleError(HttpFailure failure) override;

private:
    HttpClient* ensureRetryHttp();

    std::shared_ptr<ProxySessionService> m_sessions;
    QPointer<HttpClient> m_http;
    // Resends go through this plain twin of `m_http`, so they never pass this
    // interceptor again and always reach the same base.
    std::unique_ptr<HttpClient> m_retryHttp;
};

// A client on the content server base that carries the session tokens of `sessions`.
std::unique_ptr<HttpClient> createProxyHttpClient(std::shared_ptr<ProxySessionService> sessions, const QString& contentBase);
std::unique_ptr<HttpClient> createProxyHttpClient(std::shared_ptr<ProxySessionService> sessions);

} // namespace kestrovin
