#pragma once

#include "app/core/model/EnumText.h"

namespace kestrovin {

// The kind of a content problem report.
enum class ReportCategory {
    wrongTag,
    wrongHint,
    outdated,
    other,
};

template<>
struct EnumInfo<ReportCategory> {
    static constexpr std::string_view typeName = "ReportCategory";
    static constexpr std::array<std::string_view, 4> names{"wrongTag", "wrongHint", "outdated", "other"};
};

} // namespace kestrovin
