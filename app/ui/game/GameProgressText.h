#pragma once

#include "app/sync/GameAchievementsView.h"

#include <QString>

namespace kestrovin {

// "<unlocked> OF <total> UNLOCKED".
QString unlockedCountText(int unlocked, int total);

// Unlocked rows over all rows; 0 for a view without rows.
double completionRatio(const GameAchievementsView& view);

// The whole percent below the exact one, in integers so that 100 shows only when
// every row is unlocked (29 of 50 is 58, 39 of 40 is 97); 0 when there are no rows.
int completionPercent(int unlocked, int total);

// "<n>%".
QString percentText(int percent);

} // namespace kestrovin
