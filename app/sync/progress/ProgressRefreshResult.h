#pragma once

#include "app/sync/progress/GameProgress.h"

namespace kestrovin {

// The outcome of one network refresh of a game's progress.
struct ProgressRefreshResult {
    bool written = false; // the fresh list reached the cache
    GameProgress progress;

    friend bool operator==(const ProgressRefreshResult&, const ProgressRefreshResult&) = default;
};

} // namespace kestrovin
