#pragma once

#include "app/core/model/LibraryScanStop.h"
#include "app/sync/check/ScanStall.h"

#include <optional>

namespace kestrovin {

// The answer of the library check for one game. A plain outcome has every flag false
// and nothing else set.
struct GameCheckOutcome {
    bool ok = false;
    bool newPlatinum = false;
    bool changed = false;
    bool suspicious = false;
    std::optional<ScanStall> stall;
    std::optional<LibraryScanStop> stop;

    friend bool operator==(const GameCheckOutcome&, const GameCheckOutcome&) = default;
};

} // namespace kestrovin
