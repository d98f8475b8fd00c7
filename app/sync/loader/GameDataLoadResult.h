#pragma once

#include "app/sync/loader/GameAchievementsView.h"

namespace kestrovin {

// What one load of a game produced.
struct GameDataLoadResult {
    // A source served the list (else it came from the snapshot cache).
    bool served = false;
    // The served list reached the snapshot cache.
    bool cacheWritten = false;
    GameAchievementsView view;
    bool fromDisk = false;
};

} // namespace kestrovin
