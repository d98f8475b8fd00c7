#pragma once

#include "app/core/model/EnumText.h"

namespace kestrovin {

// How much a hint gives away.
enum class SpoilerLevel {
    none,
    light,
    heavy,
};

template<>
struct EnumInfo<SpoilerLevel> {
    static constexpr std::string_view typeName = "SpoilerLevel";
    static constexpr std::array<std::string_view, 3> names{"none", "light", "heavy"};
};

} // namespace kestrovin
