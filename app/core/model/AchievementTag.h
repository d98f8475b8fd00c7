#pragma once

#include "app/core/model/EnumText.h"

#include <QHashFunctions>

namespace kestrovin {

// A curated tag of an achievement. The order is the display order and the order a
// tag list is kept in.
enum class AchievementTag {
    missable,
    ngPlus,
    dlc,
    online,
    coop,
    grind,
    storyGuaranteed,
};

template<>
struct EnumInfo<AchievementTag> {
    static constexpr std::string_view typeName = "AchievementTag";
    static constexpr std::array<std::string_view, 7> names{"missable", "ngPlus", "dlc", "online", "coop", "grind", "storyGuaranteed"};
};

inline size_t qHash(AchievementTag tag, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(tag), seed);
}

} // namespace kestrovin
