#pragma once

#include "app/core/model/EnumText.h"

namespace kestrovin {

// The picture sizes of the platinum showcase.
enum class ShowcaseSize {
    uhd,
    qhd,
    fhd,
};

template<>
struct EnumInfo<ShowcaseSize> {
    static constexpr std::string_view typeName = "ShowcaseSize";
    static constexpr std::array<std::string_view, 3> names{"uhd", "qhd", "fhd"};
};

} // namespace kestrovin
