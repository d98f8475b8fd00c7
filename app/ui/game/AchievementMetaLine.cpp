/*
 * Builds an achievement row's meta line: an unlock-day chip, a thin divider, a rarity chip and a
 * fixed square slot where a chevron is painted. The constructor calls setValues, and the owning
 * row calls it again on each change. The day and divider show only for an unlocked row with a
 * time. The chevron is drawn by the line's own paintEvent into the slot's geometry, not by a child
 * widget.
 */
#include "app/ui/game/AchievementMetaLine.h"

#include "app/ui/game/HasHint.h"
#include "app/ui/game/RarityChip.h"
#include "app/ui/game/UnlockDateChip.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/Icons.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kestrovin {

namespace {

// The short vertical line between the unlock day and the rarity.
class MetaDivider : public QWidget {
public:
    explicit MetaDivider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(1, 14);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), paletteOf(this).divider);
    }
};

} // namespace

AchievementMetaLine::AchievementMetaLine(const AchievementRow& row, PaletteSlot accent, bool expanded, QWidget* parent)
    : QWidget(parent)
    , m_date(new UnlockDateChip(row.unlockTime.value_or(0), this))
    , m_divider(new MetaDivider(this))
    , m_rarity(new RarityChip(row.globalPercent, row.unlocked, this))
    , m_chevronSlot(new QWidget(this))
    , m_accent(accent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_date, 0, Qt::AlignVCenter);
    layout->addWidget(m_divider, 0, Qt::AlignVCenter);
    layout->addWidget(m_rarity, 0, Qt::AlignVCenter);
    m_chevronSlot->setFixedSize(chevronSlotWidth, chevronSlotWidth);
    // The slot only marks where the chevron is painted; it takes no mouse events itself.
    m_chevronSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_chevronSlot, 0, Qt::AlignVCenter);
    followTheme(this);
    setValues(row, accent, expanded);
}

void AchievementMetaLine::setValues(const AchievementRow& row, PaletteSlot accent, bool expanded)
{
    // A locked row, or an unlocked one without a time, hides the day and the divider together, so
    // no lone divider is left.
    const bool dated = row.unlocked && row.unlockTime.has_value();
    if (dated)
        m_date->setUnlockTime(*row.unlockTime);
    m_date->setVisible(dated);
    m_divider->setVisible(dated);
    m_rarity->setValues(row.globalPercent, row.unlocked);
    const bool hint = hasHint(row);
    // The painted chevron depends only on these three values, so any other change skips the
    // repaint.
    if (hint != m_hasHint || accent != m_accent || expanded != m_expanded) {
        m_hasHint = hint;
        m_accent = accent;
        m_expanded = expanded;
        update();
    }
}

QRectF AchievementMetaLine::chevronRect() const
{
    // Inset by 2 on each side: a slot w wide gives a chevron square w − 4 wide.
    return QRectF(m_chevronSlot->geometry()).adjusted(2, 2, -2, -2);
}

void AchievementMetaLine::paintEvent(QPaintEvent*)
{
    // Without a hint nothing is drawn, but the empty slot still takes its width in the layout.
    if (!m_hasHint)
        return;
    const AppPalette& palette = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_expanded)
        paintIcon(painter, IconRole::chevronDown, chevronRect(), palette.*m_accent);
    else
        paintIcon(painter, IconRole::chevron, chevronRect(), palette.textMuted);
}

} // namespace kestrovin
