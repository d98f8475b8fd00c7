/*
 * Attaches a bearer token to each content-server request and resends a refused one once. The
 * request step reads the "steamid" query parameter and asks the shared ProxySessionService for its
 * token. The error step decides from the failed response whether a fresh token can help, drops the
 * cached token if it was the refused one, and fetches again. It then resends through a separate
 * client that has the same base and options, marking the request so it is never retried twice.
 */
#include "app/steam/online/ProxySessionInterceptor.h"

#include "app/core/AppLog.h"
#include "app/core/BuildSettings.h"
#include "app/steam/online/ApiHttpClient.h"
#include "app/steam/online/ProxySessionService.h"

namespace kestrovin {

namespace {

const QString authorizationHeader = QStringLiteral("authorization");
const QString reasonHeader = QStringLiteral("x-kestrovin-reason");
// Set in request.extra on a resend; a marked request that is refused again is not retried.
const QString retriedMark = QStringLiteral("retried");

QString bearer(const QString& token)
{
    return QStringLiteral("Bearer ") + token;
}

} // namespace

ProxySessionInterceptor::ProxySessionInterceptor(std::shared_ptr<ProxySessionService> sessions, HttpClient* http)
    : m_sessions(std::move(sessions))
    , m_http(http)
{
}

ProxySessionInterceptor::~ProxySessionInterceptor() = default;

QCoro::Task<HttpRequest> ProxySessionInterceptor::handleRequest(HttpRequest request)
{
    return attachBearerToken(std::move(request));
}

QCoro::Task<HttpResponse> ProxySessionInterceptor::handleError(HttpFailure failure)
{
    return retryRefusedRequest(std::move(failure));
}

QCoro::Task<std::optional<QString>> ProxySessionInterceptor::tokenForRequest(HttpRequest request)
{
    const QString steamId = request.query.value(QStringLiteral("steamid"));
    if (steamId.isEmpty()) {
        logDebug(QStringLiteral("[proxy-session] %1 names no steamid — going out unauthenticated").arg(request.path));
        co_return std::nullopt;
    }
    auto fetching = m_sessions->tokenForSteamId(steamId);
    co_return co_await std::move(fetching);
}

QCoro::Task<HttpRequest> ProxySessionInterceptor::attachBearerToken(HttpRequest request)
{
    auto fetching = tokenForRequest(request);
    const std::optional<QString> token = co_await std::move(fetching);
    // Without a token the request goes out with no authorization header.
    if (token)
        request.headers.set(authorizationHeader, bearer(*token));
    co_return HttpRequest(request);
}

bool ProxySessionInterceptor::shouldRetryWithFreshToken(const HttpFailure& failure)
{
    if (failure.request().extra.value(retriedMark).toBool())
        return false;
    // A failure with no response, such as a transport error, has no status to judge.
    if (!failure.response())
        return false;
    const std::optional<QString> reason = failure.response()->header(reasonHeader);
    // A refusal carrying either of these reasons is passed on as it is, even with status 401.
    if (reason == QLatin1String("session-mismatch") || reason == QLatin1String("budget-exhausted"))
        return false;
    return failure.response()->status == 401;
}

HttpClient* ProxySessionInterceptor::ensureRetryHttp()
{
    // Built once, from the proxy client's base URL and options but without its interceptors. It
    // stays null once that client is gone, since m_http is a QPointer.
    if (!m_retryHttp && m_http)
        m_retryHttp = std::make_unique<HttpClient>(m_http->baseUrl(), m_http->options());
    return m_retryHttp.get();
}

QCoro::Task<HttpResponse> ProxySessionInterceptor::retryRefusedRequest(HttpFailure failure)
{
    if (!shouldRetryWithFreshToken(failure))
        throw failure;

    const std::optional<ProxySessionToken>& cached = m_sessions->cachedToken();
    // The cache is dropped only while it still holds the token this request was refused with; if
    // another request has already minted a newer one, tokenForRequest reuses it rather than
    // minting again.
    if (cached && failure.request().headers.value(authorizationHeader) == bearer(cached->accessToken))
        m_sessions->forgetCachedToken();

    auto fetching = tokenForRequest(failure.request());
    const std::optional<QString> token = co_await std::move(fetching);
    HttpClient* retryHttp = token ? ensureRetryHttp() : nullptr;
    // With no fresh token, or no client to resend through, the original failure goes to the
    // caller.
    if (!retryHttp)
        throw failure;

    HttpRequest again = failure.request();
    again.headers.set(authorizationHeader, bearer(*token));
    again.extra.insert(retriedMark, true);
    logDebug(QStringLiteral("[proxy-session] %1 was refused; retrying with a fresh token").arg(again.path));
    auto resending = retryHttp->send(std::move(again));
    co_return co_await std::move(resending);
}

std::unique_ptr<HttpClient> createProxyHttpClient(std::shared_ptr<ProxySessionService> sessions, const QString& contentBase)
{
    std::unique_ptr<HttpClient> http = createApiHttpClient(contentBase);
    // The interceptor keeps a non-owning pointer to the client it is added to, and copies that
    // client's base and options for resends.
    http->addInterceptor(std::make_shared<ProxySessionInterceptor>(std::move(sessions), http.get()));
    return http;
}

std::unique_ptr<HttpClient> createProxyHttpClient(std::shared_ptr<ProxySessionService> sessions)
{
    return createProxyHttpClient(std::move(sessions), build::contentBase());
}

} // namespace kestrovin
