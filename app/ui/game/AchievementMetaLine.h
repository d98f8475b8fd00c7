#pragma once

#include "app/sync/loader/AchievementRow.h"
#include "app/ui/kit/AppPalette.h"

#include <QWidget>

namespace kestrovin {

class RarityChip;
class UnlockDateChip;

// The right end of a row: the unlock day and a short divider (for an unlocked row with
// a time), the rarity, and a slot that holds the chevron of a row with a hint. The
// slot keeps its width without a hint, so rarities line up down the list.
class AchievementMetaLine : public QWidget {
    Q_OBJECT

public:
    AchievementMetaLine(const AchievementRow& row, PaletteSlot accent, bool expanded, QWidget* parent = nullptr);

    void setValues(const AchievementRow& row, PaletteSlot accent, bool expanded);

    UnlockDateChip* dateChip() const { return m_date; }
    QWidget* divider() const { return m_divider; }
    RarityChip* rarityChip() const { return m_rarity; }
    bool showsChevron() const { return m_hasHint; }
    bool isExpanded() const { return m_expanded; }

    static constexpr int chevronSlotWidth = 18;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF chevronRect() const;

    UnlockDateChip* m_date;
    QWidget* m_divider;
    RarityChip* m_rarity;
    QWidget* m_chevronSlot;
    PaletteSlot m_accent;
    bool m_expanded = false;
    bool m_hasHint = false;
};

} // namespace kestrovin
