/*
 * Hands out content-server session tokens per Steam id, minting through the injected Mint.
 * tokenForSteamId first tries the single cached token, which serves only its own Steam id and only
 * while more than renewalMarginSeconds of life remain. Otherwise it joins the shared mint for that
 * id in m_pendingMints. mintAndCacheToken bounds the mint by mintTimeLimit, turns failures into an
 * empty result, and writes the cache only while the service still exists.
 * createProxySessionService wires the Mint to a ProxySessionClient once the installation id is
 * known.
 */
#include "app/steam/online/ProxySessionService.h"

#include "app/core/AppLog.h"
#include "app/core/BuildSettings.h"
#include "app/core/InstallationIdStore.h"
#include "app/steam/online/ApiHttpClient.h"
#include "app/steam/online/ProxySessionClient.h"
#include "engine/async/Clock.h"
#include "engine/async/SharedLoads.h"
#include "engine/async/TimeLimit.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

namespace kestrovin {

namespace {

std::optional<QString> accessTokenOf(const std::optional<ProxySessionToken>& token)
{
    return token ? std::optional<QString>(token->accessToken) : std::nullopt;
}

// Wraps the Mint's token in an optional so that withTimeLimit can give an empty one on timeout.
QCoro::Task<std::optional<ProxySessionToken>> mintOnce(ProxySessionService::Mint mint, QString installationId,
                                                       QString steamId)
{
    auto minting = mint(std::move(installationId), std::move(steamId));
    ProxySessionToken token = co_await std::move(minting);
    co_return std::optional<ProxySessionToken>(std::move(token));
}

} // namespace

ProxySessionService::ProxySessionService(Mint mint, QString installationId, QObject* parent)
    : QObject(parent)
    , m_mint(std::move(mint))
    , m_installationId(std::move(installationId))
{
}

bool ProxySessionService::cachedTokenServes(const QString& steamId) const
{
    if (!m_cachedToken || m_cachedSteamId != steamId)
        return false;
    // E.g. at now 1,000,000 ms the limit is 1,300,000 ms: a token expiring exactly then does not
    // serve, while one expiring a millisecond later does.
    const qint64 renewAfterMs = Clock::current().nowMs() + renewalMarginSeconds * 1000;
    return m_cachedToken->expiresAt.toMSecsSinceEpoch() > renewAfterMs;
}

QCoro::Task<std::optional<QString>> ProxySessionService::tokenForSteamId(QString steamId)
{
    if (steamId.isEmpty())
        co_return std::nullopt;
    if (cachedTokenServes(steamId))
        co_return accessTokenOf(m_cachedToken);

    // Only the first caller for a Steam id starts a mint; callers that arrive while it is pending
    // await the same future.
    const QFuture<std::optional<ProxySessionToken>> shared =
        m_pendingMints.load(steamId, [&] { return mintAndCacheToken(steamId); });
    const std::optional<ProxySessionToken> token = co_await shared;
    co_return accessTokenOf(token);
}

QCoro::Task<std::optional<ProxySessionToken>> ProxySessionService::mintAndCacheToken(QString steamId)
{
    // The service may be destroyed while the mint is awaited; the cache is written only if the
    // service still exists.
    QPointer<ProxySessionService> self(this);
    std::optional<ProxySessionToken> token;
    try {
        // Every player-data request waits for this mint: a session server that trickles
        // its answer must not hold them all for longer than the limit.
        auto minting = withTimeLimit(mintOnce(m_mint, m_installationId, steamId), mintTimeLimit,
                                     std::optional<ProxySessionToken>());
        token = co_await std::move(minting);
    } catch (...) {
        logWarning(QStringLiteral("[proxy-session] could not mint a token: ") + describeError(std::current_exception()));
        co_return std::nullopt;
    }
    // mintOnce either yields a token or throws, so an empty result here means the time limit ran
    // out.
    if (!token) {
        logWarning(QStringLiteral("[proxy-session] could not mint a token: no answer within %1 ms")
                       .arg(mintTimeLimit.count()));
        co_return std::nullopt;
    }
    if (self) {
        // One slot: a token for another Steam id replaces the previous one.
        m_cachedToken = token;
        m_cachedSteamId = steamId;
    }
    co_return token;
}

void ProxySessionService::forgetCachedToken()
{
    m_cachedToken.reset();
    m_cachedSteamId.reset();
}

QCoro::Task<std::shared_ptr<ProxySessionService>> createProxySessionService(InstallationIdStore& installationIds,
                                                                            QString contentBase)
{
    // The client is owned by the Mint lambda through the shared pointer, and is a plain API client
    // as ProxySessionClient expects.
    auto client = std::make_shared<ProxySessionClient>(createApiHttpClient(contentBase));
    auto gettingId = installationIds.getInstallationId();
    QString installationId = co_await std::move(gettingId);
    ProxySessionService::Mint mint = [client](QString id, QString steamId) {
        return client->requestSessionToken(std::move(id), std::move(steamId));
    };
    co_return std::make_shared<ProxySessionService>(std::move(mint), std::move(installationId));
}

QCoro::Task<std::shared_ptr<ProxySessionService>> createProxySessionService(InstallationIdStore& installationIds)
{
    return createProxySessionService(installationIds, build::contentBase());
}

} // namespace kestrovin
