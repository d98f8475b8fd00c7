/*
 * Mints content-server session tokens: requestSessionToken posts this installation's id and a
 * Steam id to "/session", and readSessionAnswer turns the 200 answer into a token whose expiry is
 * the minting time plus expires_in seconds. Whatever goes wrong, transport or shape, is logged
 * here and reaches the caller only as ProxySessionUnavailable.
 */
#include "app/steam/online/ProxySessionClient.h"

#include "app/core/AppLog.h"
#include "app/core/JsonFormatError.h"
#include "app/core/JsonRead.h"
#include "app/core/OrderedJson.h"
#include "app/core/TracedError.h"
#include "app/steam/online/ProxySessionUnavailable.h"
#include "engine/async/Clock.h"

#include <QJsonObject>

#include <optional>

namespace kestrovin {

namespace {

// A lifetime beyond this is not one a server means; it also keeps the expiry
// arithmetic far from overflow.
constexpr qint64 longestLifetimeSeconds = 10LL * 365 * 24 * 3600;

// The message is fixed and names nothing from the body, which may carry the access token.
[[noreturn]] void unreadableAnswer()
{
    throw JsonFormatError(QStringLiteral("/session answered a shape we cannot read"));
}

} // namespace

ProxySessionClient::ProxySessionClient(std::unique_ptr<HttpClient> http)
    : m_http(std::move(http))
{
}

ProxySessionToken ProxySessionClient::readSessionAnswer(const QJsonValue& body, qint64 nowMs)
{
    if (!body.isObject())
        unreadableAnswer();
    const QJsonObject object = body.toObject();
    const QJsonValue accessToken = object.value(QStringLiteral("access_token"));
    const QJsonValue expiresIn = object.value(QStringLiteral("expires_in"));
    // A missing key reads as an undefined value, so it fails these checks just as a wrong type
    // does.
    if (!accessToken.isString() || accessToken.toString().isEmpty() || !expiresIn.isDouble())
        unreadableAnswer();
    qint64 seconds = 0;
    try {
        // The bound keeps seconds * 1000 far inside qint64: ten years is about 3.15e8 s, or
        // 3.15e11 ms. The helper's own JsonFormatError is replaced by the fixed one.
        seconds = json::truncateToInteger(expiresIn.toDouble(), -longestLifetimeSeconds, longestLifetimeSeconds,
                                          QStringLiteral("expires_in"));
    } catch (const JsonFormatError&) {
        unreadableAnswer();
    }
    // E.g. nowMs 1,000,000 and expires_in 3600 give an expiry of 4,600,000 ms since the epoch, in
    // UTC.
    return {accessToken.toString(), QDateTime::fromMSecsSinceEpoch(nowMs + seconds * 1000, Qt::UTC)};
}

QCoro::Task<ProxySessionToken> ProxySessionClient::requestSessionToken(QString installationId, QString steamId)
{
    HttpRequest request = HttpRequest::post(QStringLiteral("/session"));
    request.setJsonBody(OrderedJson::object()
                            .insert(QStringLiteral("installation_id"), installationId)
                            .insert(QStringLiteral("steamid"), steamId)
                            .toCompactJson());
    request.acceptStatus = [](int status) { return status == 200; };

    // The token is carried out of the try so that ProxySessionUnavailable is thrown after it,
    // where catch (...) cannot catch it and log it a second time.
    std::optional<ProxySessionToken> token;
    try {
        auto sending = m_http->send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        token = readSessionAnswer(response.json, Clock::current().nowMs());
    } catch (const HttpFailure& failure) {
        logWarning(QStringLiteral("[proxy-session] /session did not answer: ") + failure.message());
    } catch (...) {
        // Anything else, including a JsonFormatError from readSessionAnswer, is logged as an error
        // with its stack trace.
        const std::exception_ptr error = std::current_exception();
        logError(QStringLiteral("[proxy-session] could not read /session"), error, stackTraceOf(error));
    }
    if (!token)
        throw ProxySessionUnavailable();
    co_return ProxySessionToken(*token);
}

} // namespace kestrovin
