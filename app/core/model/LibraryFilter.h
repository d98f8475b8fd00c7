#pragma once

#include "app/core/model/EnumText.h"

namespace kestrovin {

// Which games the library page shows.
enum class LibraryFilter {
    all,
    hideCompleted,
    onlyCompleted,
};

template<>
struct EnumInfo<LibraryFilter> {
    static constexpr std::string_view typeName = "LibraryFilter";
    static constexpr std::array<std::string_view, 3> names{"all", "hideCompleted", "onlyCompleted"};
};

} // namespace kestrovin
