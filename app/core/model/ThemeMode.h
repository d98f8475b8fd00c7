#pragma once

#include "app/core/model/EnumText.h"

namespace kestrovin {

// The colour theme the user chose.
enum class ThemeMode {
    system,
    light,
    dark,
};

template<>
struct EnumInfo<ThemeMode> {
    static constexpr std::string_view typeName = "ThemeMode";
    static constexpr std::array<std::string_view, 3> names{"system", "light", "dark"};
};

} // namespace kestrovin
