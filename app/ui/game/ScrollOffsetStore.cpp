/*
 * Provides the shared per-run scroll offset store and clamps restored offsets to a list's current
 * range.
 */
#include "app/ui/game/ScrollOffsetStore.h"

#include <algorithm>

namespace kestrovin {

const ValueProvider<std::shared_ptr<ScrollOffsetStore>> scrollOffsetsProvider(
    [](Ref) { return std::make_shared<ScrollOffsetStore>(); });

double restoredScrollOffset(const ScrollOffsetStore& store, int appId, double maximum)
{
    // A negative maximum counts as 0: offset 300 with maximum -5 restores to 0.
    return std::clamp(store.offsetOf(appId), 0.0, std::max(0.0, maximum));
}

} // namespace kestrovin
