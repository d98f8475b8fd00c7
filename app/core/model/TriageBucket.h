#pragma once

#include "app/core/model/EnumText.h"

#include <QHashFunctions>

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

inline size_t qHash(TriageBucket bucket, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(bucket), seed);
}

} // namespace kestrovin
