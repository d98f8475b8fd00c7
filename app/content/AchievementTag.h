#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace kestrovin {

// Curated marks of one achievement. The order is the display order and the order a
// tag list is kept in.
enum class AchievementTag : int {
    missable,
    ngPlus,
    dlc,
    online,
    coop,
    grind,
    storyGuaranteed,
};

inline constexpr int achievementTagCount = 7;

// The name a content document uses for the tag.
QString tagWireName(AchievementTag tag);

// Exact, case-sensitive match on the wire name; no trimming.
std::optional<AchievementTag> tagByWireName(const QString& text);

// "AchievementTag.<value>".
QString toString(AchievementTag tag);

inline size_t qHash(AchievementTag tag, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(tag), seed);
}

} // namespace kestrovin
