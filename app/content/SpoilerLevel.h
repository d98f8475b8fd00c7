#pragma once

#include <QString>

#include <optional>

namespace kestrovin {

// How much of the story a hint gives away.
enum class SpoilerLevel : int {
    none,
    light,
    heavy,
};

// Case-insensitive: "light" is light, "heavy" and "high" are heavy, anything else
// (and no text at all) is none.
SpoilerLevel parseSpoilerLevel(const std::optional<QString>& text);

// "SpoilerLevel.<value>".
QString toString(SpoilerLevel level);

} // namespace kestrovin
