#pragma once

#include "app/core/WindowBounds.h"

#include <optional>

namespace kestrovin {

// What restoring the window did: the bounds applied (none when nothing was), and
// whether the saved state was maximized.
struct RestoreResult {
    std::optional<WindowBounds> placement;
    bool maximized = false;

    friend bool operator==(const RestoreResult&, const RestoreResult&) = default;
};

} // namespace kestrovin
