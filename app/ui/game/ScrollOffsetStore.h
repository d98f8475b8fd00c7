#pragma once

#include "engine/state/ValueProvider.h"

#include <QHash>

#include <memory>

namespace kestrovin {

// The last scroll offset of each game's list, for this run only (never written to disk).
class ScrollOffsetStore {
public:
    // 0 for a game never scrolled.
    double offsetOf(int appId) const { return m_offsets.value(appId, 0.0); }
    void setOffset(int appId, double offset) { m_offsets.insert(appId, offset); }

private:
    QHash<int, double> m_offsets;
};

extern const ValueProvider<std::shared_ptr<ScrollOffsetStore>> scrollOffsetsProvider;

// Where a list restores to: the stored offset clamped to what the list can scroll now.
// The clamped value is only used, never stored back.
double restoredScrollOffset(const ScrollOffsetStore& store, int appId, double maximum);

} // namespace kestrovin
