/*
 * Maps achievement tags and rows to palette member pointers. tagColorSlot gives each tag its chip
 * colour, with online, coop and grind sharing tagOther. rowAccentSlot picks a locked row's frame
 * colour from its highest-ranked tag, and rowAccentColor reads that member from a given palette.
 */
#include "app/ui/game/RowAccentColor.h"

namespace kestrovin {

PaletteSlot tagColorSlot(AchievementTag tag)
{
    switch (tag) {
    case AchievementTag::missable:
        return &AppPalette::tagMissable;
    case AchievementTag::ngPlus:
        return &AppPalette::tagNgPlus;
    case AchievementTag::dlc:
        return &AppPalette::tagDlc;
    case AchievementTag::storyGuaranteed:
        return &AppPalette::tagStory;
    case AchievementTag::online:
    case AchievementTag::coop:
    case AchievementTag::grind:
        break;
    }
    return &AppPalette::tagOther;
}

PaletteSlot rowAccentSlot(const AchievementRow& row)
{
    if (row.unlocked)
        return &AppPalette::border;
    // Grind, online and coop rank above dlc and storyGuaranteed, so a grind-and-dlc row gets
    // tagOther, not tagDlc.
    static constexpr AchievementTag searchOrder[] = {
        AchievementTag::missable, AchievementTag::ngPlus, AchievementTag::grind,      AchievementTag::online,
        AchievementTag::coop,     AchievementTag::dlc,    AchievementTag::storyGuaranteed,
    };
    for (AchievementTag tag : searchOrder) {
        if (row.tags.contains(tag))
            return tagColorSlot(tag);
    }
    return &AppPalette::border;
}

QColor rowAccentColor(const AchievementRow& row, const AppPalette& palette)
{
    // Dereferences the member pointer on this palette, so a theme switch needs only a new palette.
    return palette.*rowAccentSlot(row);
}

} // namespace kestrovin
