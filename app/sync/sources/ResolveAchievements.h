#pragma once

#include "app/sync/sources/AchievementSources.h"
#include "app/sync/sources/SourceAnswer.h"

#include <QCoro/QCoroTask>

namespace kestrovin {

// Asks the Community page, then the Web API (unless the profile is known to be private),
// then Steam's files on disk, one after the other. A served network answer gets the
// unlocks found on disk that it lacks. When nothing serves, the network answer comes
// back, since its error explains the failure.
QCoro::Task<SourceAnswer> resolveAchievements(AchievementSources sources, int appId);

} // namespace kestrovin
