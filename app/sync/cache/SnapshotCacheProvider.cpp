/*
 * Builds the run's one SnapshotCache on first read, through a provider that watches nothing.
 */
#include "app/sync/cache/SnapshotCacheProvider.h"

namespace kestrovin {

const ValueProvider<std::shared_ptr<SnapshotCache>> snapshotCacheProvider(
    [](Ref) { return std::make_shared<SnapshotCache>(); });

} // namespace kestrovin
