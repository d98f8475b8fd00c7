#pragma once

#include "app/sync/loader/AchievementRow.h"

namespace kestrovin {

// Whether the row has a hint with something to show: a short hint or a full guide that
// is not empty.
bool hasHint(const AchievementRow& row);

} // namespace kestrovin
