#pragma once

#include "app/sync/loader/GameAchievementsView.h"
#include "app/sync/loader/GameDataLoader.h"
#include "engine/async/Clock.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/Family.h"
#include "engine/state/ValueProvider.h"

namespace kestrovin {

// The limit of the loader's rarity, catalog and name steps: 2 s.
extern const ValueProvider<Clock::Duration> loaderStepTimeoutProvider;
// The loader of the current account, sources, cache, clients and content source.
extern const ValueProvider<GameDataLoader> gameDataLoaderProvider;
// Per app id: what the Playing-now page shows of the game's achievements. Loads again
// when its loader, the cache, the local snapshot or the library list changes, and when
// invalidated (the refresh loop, the content-update check). Fails with the outside
// failure that left no list, else with GameDataStateError.
extern const AsyncFamily<GameAchievementsView> gameAchievementsProvider;

} // namespace kestrovin
