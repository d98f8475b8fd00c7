#pragma once

#include "app/core/model/EnumText.h"

namespace kestrovin {

// Where an achievement icon stands in its loading.
enum class AchievementIconStatus {
    resolving,
    placeholder,
    local,
    waiting,
    network,
};

template<>
struct EnumInfo<AchievementIconStatus> {
    static constexpr std::string_view typeName = "AchievementIconStatus";
    static constexpr std::array<std::string_view, 5> names{"resolving", "placeholder", "local", "waiting", "network"};
};

} // namespace kestrovin
