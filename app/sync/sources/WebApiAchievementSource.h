#pragma once

#include "app/sync/sources/AchievementSource.h"

#include <QString>

#include <memory>

namespace kestrovin {

class SteamPublicApiClient;
class SteamWebApiClient;

// Achievements from the Steam Web API's player achievements (through the session
// proxy), matched to Steam's catalog by exact name. Never fails: every failure becomes
// an unavailable or failed answer.
class WebApiAchievementSource : public AchievementSource {
public:
    WebApiAchievementSource(std::shared_ptr<SteamWebApiClient> webApi, std::shared_ptr<SteamPublicApiClient> publicApi,
                            QString steamId);

    QCoro::Task<SourceAnswer> fetch(int appId) const override;

    std::shared_ptr<SteamWebApiClient> webApi;
    std::shared_ptr<SteamPublicApiClient> publicApi;
    QString steamId;

    friend bool operator==(const WebApiAchievementSource&, const WebApiAchievementSource&) = default;

private:
    // Works on a copy, so a caller's source may go away while the read runs.
    static QCoro::Task<SourceAnswer> fetchWith(WebApiAchievementSource source, int appId);
    QCoro::Task<SourceAnswer> fetchFromApi(int appId) const;
};

} // namespace kestrovin
