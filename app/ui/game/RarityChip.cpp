/*
 * Paints a rarity percentage right-aligned and sizes itself to that text. setValues is the only
 * place the state changes. It caches the formatted text, the tooltip and the accessible name,
 * hides the chip when there is no percent, and asks for new geometry so the meta line reflows.
 * sizeHint and paintEvent only read that cache.
 */
#include "app/ui/game/RarityChip.h"

#include "app/ui/game/AchievementRowTexts.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TypeScale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrovin {

RarityChip::RarityChip(std::optional<double> percent, bool unlocked, QWidget* parent)
    : QWidget(parent)
{
    followTheme(this);
    setValues(percent, unlocked);
}

QFont RarityChip::chipFont()
{
    return sizedFont(monoFamily, 17, 300);
}

void RarityChip::setValues(std::optional<double> percent, bool unlocked)
{
    // The early return happens only when both values are unchanged and either a percent is present
    // or the chip is already hidden. A missing percent on a chip that is not hidden still goes on
    // to hide it.
    if (percent == m_percent && unlocked == m_unlocked && (percent || isHidden()))
        return;
    m_percent = percent;
    m_unlocked = unlocked;
    m_text = percent ? rarityText(*percent) : QString();
    // Hidden, the chip takes no space in the meta line.
    setVisible(percent.has_value());
    setToolTip(percent ? m_text + QStringLiteral(" OF PLAYERS") : QString());
    setAccessibleName(toolTip());
    updateGeometry();
    update();
}

QSize RarityChip::sizeHint() const
{
    // A zero size without a percent, which minimumSizeHint repeats, so the chip takes no room.
    if (!m_percent)
        return QSize(0, 0);
    const QFontMetricsF metrics(chipFont());
    // One spare pixel beyond the rounded-up advance. For example, an advance of 41.2 gives 42 + 1
    // = 43 px.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 1,
                 static_cast<int>(std::ceil(metrics.height())));
}

void RarityChip::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    QPainter painter(this);
    painter.setFont(chipFont());
    // Locked rows get the primary colour and unlocked ones the muted colour.
    painter.setPen(m_unlocked ? palette.textMuted : palette.textPrimary);
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, m_text);
}

} // namespace kestrovin
