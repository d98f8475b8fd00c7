#pragma once

#include "app/steam/online/ProxySessionToken.h"
#include "engine/async/SharedLoads.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kestrovin {

class InstallationIdStore;

// The process's session tokens for the content server: one cached token (the last
// one minted, whatever its Steam id) and at most one mint in flight per Steam id, so
// a burst of requests for one account causes a single "/session" call. Used on the UI
// thread only.
class ProxySessionService : public QObject {
    Q_OBJECT
public:
    // Asks the session server for a new token; throws when none can be had.
    using Mint = std::function<QCoro::Task<ProxySessionToken>(QString installationId, QString steamId)>;

    // A cached token is reused only while more than this much of its life remains.
    static constexpr qint64 renewalMarginSeconds = 300;
    // The longest wait for one mint, on the engine clock; a later token is dropped.
    static constexpr std::chrono::milliseconds mintTimeLimit{15000};

    ProxySessionService(Mint mint, QString installationId, QObject* parent = nullptr);

    const QString& installationId() const { return m_installationId; }
    const std::optional<ProxySessionToken>& cachedToken() const { return m_cachedToken; }
    const std::optional<QString>& cachedSteamId() const { return m_cachedSteamId; }
    bool isMinting(const QString& steamId) const { return m_pendingMints.contains(steamId); }

    // The access token to send for this Steam id, minted when the cached one does not
    // serve; none for an empty Steam id or when no token can be had. Never throws.
    QCoro::Task<std::optional<QString>> tokenForSteamId(QString steamId);
    // Mints a token and caches it; none (after a warning) when minting fails or takes
    // longer than mintTimeLimit, and the cache is then left as it was. Never throws.
    QCoro::Task<std::optional<ProxySessionToken>> mintAndCacheToken(QString steamId);
    void forgetCachedToken();

private:
    bool cachedTokenServes(const QString& steamId) const;

    Mint m_mint;
    QString m_installationId;
    std::optional<ProxySessionToken> m_cachedToken;
    std::optional<QString> m_cachedSteamId;
    SharedLoads<QString, std::optional<ProxySessionToken>> m_pendingMints;
};

// The service for the registry: a session client on the content server base and this
// installation's id. The future ends once the id is known.
QCoro::Task<std::shared_ptr<ProxySessionService>> createProxySessionService(InstallationIdStore& installationIds,
                                                                            QString contentBase);
QCoro::Task<std::shared_ptr<ProxySessionService>> createProxySessionService(InstallationIdStore& installationIds);

} // namespace kestrovin
