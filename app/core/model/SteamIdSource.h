#pragma once

#include "app/core/model/EnumText.h"

namespace kestrovin {

// Where the Steam account of the run came from.
enum class SteamIdSource {
    autoDetected,
    none,
};

template<>
struct EnumInfo<SteamIdSource> {
    static constexpr std::string_view typeName = "SteamIdSource";
    static constexpr std::array<std::string_view, 2> names{"autoDetected", "none"};
};

} // namespace kestrovin
