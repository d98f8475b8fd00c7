#pragma once

#include "app/sync/LocalAchievementSource.h"
#include "app/steam/local/LocalSteamUser.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "app/sync/CommunityAchievementSource.h"
#include "app/sync/WebApiAchievementSource.h"

namespace kestrovin {

// The sources the resolver asks, in its order, and the account on disk whose unlock
// times it lays over a network answer.
struct AchievementSources {
    CommunityAchievementSource community;
    WebApiAchievementSource webApi;
    LocalSteamUser steamUser;
    LocalAchievementSource local;

    friend bool operator==(const AchievementSources&, const AchievementSources&) = default;
};

} // namespace kestrovin
