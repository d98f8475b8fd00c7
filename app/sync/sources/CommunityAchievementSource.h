#pragma once

#include "app/sync/sources/AchievementSource.h"

#include <QString>

#include <memory>

namespace kestrovin {

class SteamCommunityReader;
class SteamPublicApiClient;

// Achievements from the account's public Community stats page, matched to Steam's
// catalog without regard to case (the page does not keep the catalog's case). Never
// fails: every failure becomes an unavailable or failed answer.
class CommunityAchievementSource : public AchievementSource {
public:
    CommunityAchievementSource(std::shared_ptr<SteamPublicApiClient> publicApi, std::shared_ptr<SteamCommunityReader> reader,
                               QString steamId, std::shared_ptr<SteamCommunityReader> privateMark);

    QCoro::Task<SourceAnswer> fetch(int appId) const override;

    std::shared_ptr<SteamPublicApiClient> publicApi;
    std::shared_ptr<SteamCommunityReader> reader;
    QString steamId;
    // Asked only for the account's private mark; the holder gives the same reader.
    std::shared_ptr<SteamCommunityReader> privateMark;

    friend bool operator==(const CommunityAchievementSource&, const CommunityAchievementSource&) = default;

private:
    // Works on a copy, so a caller's source may go away while the read runs.
    static QCoro::Task<SourceAnswer> fetchWith(CommunityAchievementSource source, int appId);
    QCoro::Task<SourceAnswer> fetchFromPage(int appId) const;
};

} // namespace kestrovin
