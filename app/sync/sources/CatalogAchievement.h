#pragma once

#include "app/core/model/Achievement.h"
#include "app/steam/local/SchemaAchievement.h"

#include <optional>

namespace kestrovin {

// The achievement record of one catalog entry with the unlock state a source found.
Achievement catalogAchievement(const SchemaAchievement& entry, bool unlocked, std::optional<qint64> unlockTime);

} // namespace kestrovin
