#pragma once

#include <QDateTime>

namespace kestrovin {

// What the local snapshot keeps of one user stats file.
struct StatsFileSummary {
    QDateTime modified;
    int unlockedCount = 0;

    bool operator==(const StatsFileSummary&) const = default;
};

} // namespace kestrovin
