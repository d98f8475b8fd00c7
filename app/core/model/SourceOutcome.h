/*
 * Names the three answers an achievement source can give, and gives EnumInfo the type name and
 * each value's text in declaration order.
 */
#pragma once

#include "app/core/model/EnumText.h"

namespace kestrovin {

// How one achievement source answered.
enum class SourceOutcome {
    served,
    unavailable,
    failed,
};

template<>
struct EnumInfo<SourceOutcome> {
    static constexpr std::string_view typeName = "SourceOutcome";
    static constexpr std::array<std::string_view, 3> names{"served", "unavailable", "failed"};
};

} // namespace kestrovin
