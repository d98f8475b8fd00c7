/*
 * Lists the six reasons a library check can end and gives their text names in EnumInfo, in
 * declaration order, so EnumText maps each index to its name.
 */
#pragma once

#include "app/core/model/EnumText.h"

namespace kestrovin {

// Why a library check ended.
enum class LibraryScanStop {
    completed,
    accountPrivate,
    endpointGone,
    noProgress,
    rateLimited,
    cancelled,
};

template<>
struct EnumInfo<LibraryScanStop> {
    static constexpr std::string_view typeName = "LibraryScanStop";
    static constexpr std::array<std::string_view, 6> names{"completed", "accountPrivate", "endpointGone", "noProgress", "rateLimited", "cancelled"};
};

} // namespace kestrovin
