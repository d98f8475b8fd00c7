#pragma once

#include "app/sync/cache/SnapshotCache.h"
#include "engine/state/ValueProvider.h"

#include <memory>

namespace kestrovin {

// The one snapshot cache of the run: made on first read, watching nothing, so it is
// never rebuilt and lives as long as the app-state container.
extern const ValueProvider<std::shared_ptr<SnapshotCache>> snapshotCacheProvider;

} // namespace kestrovin
