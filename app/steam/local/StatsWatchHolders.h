#pragma once

#include "app/steam/local/StatsWatchSettings.h"
#include "engine/state/StreamProvider.h"
#include "engine/state/ValueProvider.h"

namespace kestrovin {

extern const ValueProvider<StatsWatchSettings> statsWatchSettingsProvider;
// App ids whose user stats files changed, merged in bursts; an id equal to the
// previous one is passed on again.
extern const StreamProvider<int> statsFileChangesProvider;

} // namespace kestrovin
