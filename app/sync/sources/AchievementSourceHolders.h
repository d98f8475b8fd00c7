#pragma once

#include "app/sync/sources/AchievementSources.h"
#include "app/sync/sources/CommunityAchievementSource.h"
#include "app/sync/sources/LocalAchievementSource.h"
#include "app/sync/sources/WebApiAchievementSource.h"
#include "engine/state/ValueProvider.h"

namespace kestrovin {

// The sources of the current account, rebuilt when the Steam id, the clients or the
// account on disk change.
extern const ValueProvider<CommunityAchievementSource> communitySourceProvider;
extern const ValueProvider<WebApiAchievementSource> webApiSourceProvider;
extern const ValueProvider<LocalAchievementSource> localAchievementSourceProvider;
extern const ValueProvider<AchievementSources> achievementSourcesProvider;

} // namespace kestrovin
