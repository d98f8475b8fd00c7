#pragma once

#include "app/core/model/EnumText.h"

namespace kestrovin {

// The groups of the playing-now list, in display order.
enum class TriageBucket {
    missable,
    ngPlus,
    other,
    guaranteed,
};

template<>
struct EnumInfo<TriageBucket> {
    static constexpr std::string_view typeName = "TriageBucket";
    static constexpr std::array<std::string_view, 4> names{"missable", "ngPlus", "other", "guaranteed"};
};

} // namespace kestrovin
