#pragma once

#include "app/steam/local/SchemaAchievement.h"
#include "app/steam/online/GameAchievementCatalog.h"
#include "app/steam/online/GameAchievementInfo.h"
#include "engine/async/SharedLoads.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kestrovin {

class HttpClient;

// Steam reads that need neither a key nor a session: a game's achievement catalog in the
// Steam language (with a retry in English) and the global unlock percentages. Answers are
// kept in memory for the run; empty answers and failures are not kept.
//
// Made with std::make_shared: a read keeps its client alive until it ends.
class SteamPublicApiClient : public std::enable_shared_from_this<SteamPublicApiClient> {
public:
    using Percentages = QHash<QString, double>;

    // `http` is bound to the Steam Web API base.
    SteamPublicApiClient(std::unique_ptr<HttpClient> http, QString language);
    ~SteamPublicApiClient();

    const QString& language() const { return m_language; }

    // The catalog's API names and descriptions; absent when Steam has none in the Steam
    // language nor in English. Throws HttpFailure or another error.
    QCoro::Task<std::optional<GameAchievementCatalog>> getGameAchievements(int appId);
    // The same catalog as schema entries, in Steam's order.
    QCoro::Task<std::optional<QList<SchemaAchievement>>> getGameSchema(int appId);
    // API name to global unlock percentage (0-100).
    QCoro::Task<Percentages> getGlobalAchievementPercentages(int appId);

private:
    using RawCatalog = std::optional<QJsonArray>;

    QString cacheKey(int appId) const;
    QFuture<RawCatalog> fetchGameAchievements(int appId);
    QCoro::Task<RawCatalog> requestGameAchievements(int appId, QString language);
    QCoro::Task<RawCatalog> retryCatalogInEnglish(int appId, QCoro::Task<RawCatalog> firstRead);
    QCoro::Task<Percentages> fetchGlobalAchievementPercentages(int appId);

    std::unique_ptr<HttpClient> m_http;
    QString m_language;
    QHash<QString, GameAchievementCatalog> m_catalogCache;
    QHash<QString, QList<SchemaAchievement>> m_schemaCache;
    SharedLoads<QString, RawCatalog> m_pendingAchievements;
    QHash<int, Percentages> m_percentagesCache;
    SharedLoads<int, Percentages> m_pendingPercentages;
};

} // namespace kestrovin
