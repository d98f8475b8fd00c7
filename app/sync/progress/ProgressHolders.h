#pragma once

#include "app/sync/sources/CommunityAchievementSource.h"
#include "app/sync/progress/CommunityStatsAnswer.h"
#include "app/sync/progress/GameProgress.h"
#include "app/sync/progress/PlayerStatsQueue.h"
#include "app/sync/progress/ProgressReader.h"
#include "engine/async/Clock.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/Family.h"
#include "engine/state/ValueProvider.h"

#include <QString>

#include <memory>
#include <optional>

namespace kestrovin {


// The least time between the starts of two player-stats reads: 1 s.
extern const ValueProvider<Clock::Duration> statsRequestSpacingProvider;
// The player-stats queue of the current account and clients.
extern const ValueProvider<std::shared_ptr<PlayerStatsQueue>> playerStatsQueueProvider;
// Per app id: what the game's progress is computed from.
extern const AsyncFamily<ProgressReader> progressReaderProvider;
// Per app id: the progress the library card shows; refreshed once in the background
// when it is stale, and rebuilt when that refresh wrote a different progress.
extern const AsyncFamily<GameProgress> gameProgressProvider;
// Per app id: the progress known without any request; none when nothing is known.
extern const AsyncFamily<std::optional<GameProgress>> cachedProgressProvider;

// The account's Community source as the queue's first source: its list when served,
// else the error that explains why not (SteamProfileNotPublic for a private profile).
CommunityStatsFetch communityStatsFetch(CommunityAchievementSource source);

} // namespace kestrovin
