#pragma once

#include "app/sync/AchievementSources.h"
#include "app/sync/CommunityAchievementSource.h"
#include "app/sync/LocalAchievementSource.h"
#include "app/sync/WebApiAchievementSource.h"
#include "engine/state/ValueProvider.h"

namespace kestrovin {

// The sources of the current account, rebuilt when the Steam id, the clients or the
// account on disk change.
extern const ValueProvider<CommunityAchievementSource> communitySourceProvider;
extern const ValueProvider<WebApiAchievementSource> webApiSourceProvider;
extern const ValueProvider<LocalAchievementSource> localAchievementSourceProvider;
extern const ValueProvider<AchievementSources> achievementSourcesProvider;

} // namespace kestrovin
