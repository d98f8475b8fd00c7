#pragma once

#include "app/core/model/GameSnapshot.h"

#include <exception>
#include <optional>

namespace kestrovin {

// What reading one snapshot file found, without logging it, so that it can be made on
// a worker thread and reported (or ignored) by the caller.
struct SnapshotFileRead {
    std::optional<GameSnapshot> snapshot;
    // Set when the file exists but could not be read, or opened as a cache file yet
    // did not make a snapshot. A missing or undecodable file is a miss without it.
    std::exception_ptr failure;
};

} // namespace kestrovin
