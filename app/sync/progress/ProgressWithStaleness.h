#pragma once

#include "app/sync/progress/GameProgress.h"

namespace kestrovin {

// The progress to show and whether it should be refreshed from the network.
struct ProgressWithStaleness {
    bool written = false; // a refresh made for this answer wrote the cache
    GameProgress progress;
    bool stale = false;

    friend bool operator==(const ProgressWithStaleness&, const ProgressWithStaleness&) = default;
};

} // namespace kestrovin
