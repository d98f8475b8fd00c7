#pragma once

#include <QString>

#include <optional>

namespace kestrovin {

// One achievement of a Community stats page.
struct CommunityAchievement {
    QString apiName; // as the page writes it, trimmed
    bool closed = false; // unlocked
    std::optional<qint64> unlockTimestamp; // seconds, as the page gives them

    bool operator==(const CommunityAchievement&) const = default;
};

} // namespace kestrovin
