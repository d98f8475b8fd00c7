#pragma once

#include "app/core/model/EnumText.h"

namespace kestrovin {

// A curated tag of an achievement.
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

} // namespace kestrovin
