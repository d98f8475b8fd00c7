#pragma once

#include <vector>

namespace kestrovin {

// One segment of the distribution bar in whole pixels.
struct SegmentSpan {
    int x = 0;
    int width = 0;

    friend bool operator==(const SegmentSpan&, const SegmentSpan&) = default;
};

// Lays segments side by side over `width` pixels, each in proportion to its count, with
// a gap after every segment but the last. The rounding is spread by largest remainder,
// so spans and gaps add up to exactly `width`.
std::vector<SegmentSpan> distributionSpans(const std::vector<int>& counts, int width, int gap);

} // namespace kestrovin
