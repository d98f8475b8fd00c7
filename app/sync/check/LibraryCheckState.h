#pragma once

#include "app/sync/check/LibraryScanProgress.h"

#include <optional>

namespace kestrovin {

// What the library check panel shows: the last event of the current or last run.
struct LibraryCheckState {
    std::optional<LibraryScanProgress> progress;
    bool running = false;

    // Replaces `running`; the progress stays unless a new one is given.
    LibraryCheckState copyWith(bool nextRunning, std::optional<LibraryScanProgress> nextProgress = std::nullopt) const
    {
        return LibraryCheckState{nextProgress ? std::move(nextProgress) : progress, nextRunning};
    }

    friend bool operator==(const LibraryCheckState&, const LibraryCheckState&) = default;
};

} // namespace kestrovin
