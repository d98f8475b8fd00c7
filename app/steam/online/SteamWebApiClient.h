#pragma once

#include "app/core/model/OwnedGame.h"
#include "app/steam/online/PlayerAchievement.h"
#include "engine/async/AsyncSemaphore.h"
#include "engine/http/HttpClient.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrovin {

// Reads the player data that needs the account's identity: achievements of one game
// and the owned games. Requests go to the content server's proxy (Steam's paths and
// query keys, a session token instead of a Web API key).
//
// Around the player-achievement request it keeps Steam and the proxy from useless
// traffic: a profile found private is not asked again for 900 s; after any HTTP
// failure the client refuses those requests for 30 s; the first request for an
// account not yet verified runs alone and the others wait for its outcome; and at
// most 4 run at a time, the rest waiting in arrival order. All of it lives on the UI
// thread.
class SteamWebApiClient : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 privateMarkLifetimeMs = 900'000;
    static constexpr qint64 muteMs = 30'000;
    static constexpr int requestSlots = 4;

    SteamWebApiClient(std::unique_ptr<HttpClient> http, QString language, QObject* parent = nullptr);
    ~SteamWebApiClient() override;

    const QString& language() const { return m_language; }
    HttpClient& http() const { return *m_http; }

    // Fail with SteamProfileNotPublic, SteamWebApiBackoff, SteamStatsUnusable, the
    // HttpFailure, or another error of an answer we cannot read.
    QCoro::Task<QList<PlayerAchievement>> getPlayerAchievements(QString steamId, int appId);
    // The same, marked as traffic of the background scan.
    QCoro::Task<QList<PlayerAchievement>> getPlayerAchievementsForScan(QString steamId, int appId);
    // Fails with the HttpFailure or another error of an answer we cannot read.
    QCoro::Task<QList<OwnedGame>> getOwnedGames(QString steamId);

    // Whether requests for this account are held back as private; finds an expired
    // mark and clears it.
    bool isMarkedPrivate(const QString& steamId);
    void markPrivate(const QString& steamId);
    const std::optional<QString>& privateProfileSteamId() const { return m_privateProfileSteamId; }

    // For watching the client's state from outside (tests, diagnostics).
    const QString& muteReason() const { return m_muteReason; }
    const std::optional<QString>& verifiedSteamId() const { return m_verifiedSteamId; }
    bool isProbeInFlight() const { return m_probe.has_value(); }
    int activeRequests() const { return m_requestSlots.active(); }
    int slotWaiterCount() const { return m_requestSlots.waiterCount(); }

    // Whether a refused answer says the profile is private rather than something else
    // (a key problem, an HTML error page, a refusal of the proxy).
    static bool isPrivateProfileResponse(const HttpResponse& answer);

signals:
    // Told whenever the marked Steam id changes, to another id or to none.
    void privateProfileSteamIdChanged(std::optional<QString> steamId);

private:
    QCoro::Task<QList<PlayerAchievement>> fetchWithProbe(QString steamId, int appId, bool scan);
    std::exception_ptr checkGate(const QString& steamId, int appId);
    bool isMuted();
    void muteAfterFailure(const QString& reason);
    void setPrivateProfileSteamId(std::optional<QString> steamId);

    QCoro::Task<QList<PlayerAchievement>> schedulePlayerAchievements(QString steamId, int appId, bool scan);
    QCoro::Task<QList<PlayerAchievement>> requestPlayerAchievements(QString steamId, int appId, bool scan);
    QList<PlayerAchievement> readPlayerStats(const QJsonValue& body, const QString& steamId, int appId);
    QList<PlayerAchievement> playerAchievementsFailed(std::exception_ptr error, const QString& steamId, int appId);

    std::unique_ptr<HttpClient> m_http;
    QString m_language;

    std::optional<QString> m_privateProfileSteamId;
    std::optional<qint64> m_privateMarkedAtMs; // monotonic
    std::optional<qint64> m_mutedUntilMs;      // monotonic
    QString m_muteReason;
    std::optional<QFuture<void>> m_probe;
    std::optional<QString> m_verifiedSteamId;
    AsyncSemaphore m_requestSlots{requestSlots};
};

} // namespace kestrovin
