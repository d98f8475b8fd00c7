#pragma once

#include "app/sync/loader/AchievementRow.h"
#include "app/ui/kit/AppPalette.h"

namespace kestrovin {

// The palette slot that colours a row's frame: `border` for an unlocked row or one
// without tags, else the slot of the first tag found in the order missable, ngPlus,
// grind, online, coop, dlc, storyGuaranteed (not the row's own tag order).
PaletteSlot rowAccentSlot(const AchievementRow& row);

QColor rowAccentColor(const AchievementRow& row, const AppPalette& palette);

// The colour of a tag's chip.
PaletteSlot tagColorSlot(AchievementTag tag);

} // namespace kestrovin
