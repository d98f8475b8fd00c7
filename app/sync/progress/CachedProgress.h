#pragma once

#include "app/sync/progress/GameProgress.h"

#include <QtGlobal>

#include <optional>

namespace kestrovin {

// A game's progress as known without a request: from the stored snapshot and the local
// stats file.
struct CachedProgress {
    bool hasSnapshot = false;
    std::optional<qint64> statsModified; // the stats file's modification time, Unix seconds
    GameProgress progress;
    std::optional<qint64> snapshotUpdatedAt; // the stored snapshot's updatedAt

    friend bool operator==(const CachedProgress&, const CachedProgress&) = default;
};

} // namespace kestrovin
