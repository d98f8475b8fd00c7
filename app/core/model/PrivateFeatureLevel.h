#pragma once

#include "app/core/model/EnumText.h"

namespace kestrovin {

// How far a feature works with a private profile.
enum class PrivateFeatureLevel {
    yes,
    partial,
};

template<>
struct EnumInfo<PrivateFeatureLevel> {
    static constexpr std::string_view typeName = "PrivateFeatureLevel";
    static constexpr std::array<std::string_view, 2> names{"yes", "partial"};
};

} // namespace kestrovin
