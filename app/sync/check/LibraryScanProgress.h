#pragma once

#include "app/core/model/LibraryScanStop.h"

#include <optional>

namespace kestrovin {

// One event of a library check run.
struct LibraryScanProgress {
    int done = 0; // games tried so far
    int total = 0; // games in the plan
    int newPlatinums = 0; // games this run confirmed complete
    int checkedOk = 0; // games that gave a good answer
    std::optional<int> changedAppId; // the game whose snapshot this event wrote
    std::optional<LibraryScanStop> stop; // present on the last event of a run

    friend bool operator==(const LibraryScanProgress&, const LibraryScanProgress&) = default;
};

} // namespace kestrovin
