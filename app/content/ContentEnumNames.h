#pragma once

#include "app/core/model/AchievementTag.h"
#include "app/core/model/SpoilerLevel.h"

#include <QString>

#include <optional>

// How the content documents name the shared enumerations; these names differ from the
// value names the rest of the app writes.
namespace kestrovin {

// The name the "tags" of a content document use for the tag ("ng_plus" for ngPlus).
QString tagWireName(AchievementTag tag);

// Exact, case-sensitive match on the wire name; no trimming.
std::optional<AchievementTag> tagByWireName(const QString& text);

// Case-insensitive: "light" is light, "heavy" and "high" are heavy, anything else
// (and no text at all) is none.
SpoilerLevel parseSpoilerLevel(const std::optional<QString>& text);

} // namespace kestrovin
