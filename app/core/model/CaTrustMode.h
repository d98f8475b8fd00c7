/*
 * Lists the three certificate trust choices and gives their text names in EnumInfo, in declaration
 * order, so the EnumText helpers can map each index to its name.
 */
#pragma once

#include "app/core/model/EnumText.h"

namespace kestrovin {

// Which certificates HTTPS trusts.
enum class CaTrustMode {
    bundleAndPlatform,
    bundleOnly,
    platformOnly,
};

template<>
struct EnumInfo<CaTrustMode> {
    static constexpr std::string_view typeName = "CaTrustMode";
    static constexpr std::array<std::string_view, 3> names{"bundleAndPlatform", "bundleOnly", "platformOnly"};
};

} // namespace kestrovin
