/*
 * Splits a pixel width among segments by their counts, using largest-remainder rounding.
 */
#include "app/ui/game/DistributionLayout.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>

namespace kestrovin {

std::vector<SegmentSpan> distributionSpans(const std::vector<int>& counts, int width, int gap)
{
    std::vector<SegmentSpan> spans(counts.size());
    const std::int64_t total = std::accumulate(counts.begin(), counts.end(), std::int64_t(0));
    // Empty counts, a zero or negative total, or a non-positive width give every span x 0 and
    // width 0.
    if (counts.empty() || total <= 0 || width <= 0)
        return spans;

    const int gaps = gap * int(counts.size() - 1);
    // When the gaps alone exceed the width, usable drops to 0.
    const int usable = std::max(0, width - gaps);
    std::vector<int> widths(counts.size());
    std::vector<std::pair<std::int64_t, size_t>> remainders; // (remainder, index)
    int given = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        const std::int64_t share = std::int64_t(usable) * std::max(0, counts[i]);
        widths[i] = int(share / total);
        given += widths[i];
        remainders.emplace_back(share % total, i);
    }
    // Largest remainders first; ties go to the earlier segment.
    std::stable_sort(remainders.begin(), remainders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Worked example: counts 1,1,1 over width 12 with gap 1 give usable 10. Each share is 3 with
    // remainder 1, so 9 px are given. The first segment takes the leftover pixel: widths 4,3,3 at
    // x 0,5,9, totalling 12.
    for (size_t k = 0; given < usable && k < remainders.size(); ++k, ++given)
        ++widths[remainders[k].second];

    int x = 0;
    // If the gaps were clamped away, spacing becomes 0 so the segments stay packed from x 0.
    const int spacing = usable == width - gaps ? gap : 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        spans[i] = {x, widths[i]};
        x += widths[i] + (i + 1 < counts.size() ? spacing : 0);
    }
    return spans;
}

} // namespace kestrovin
