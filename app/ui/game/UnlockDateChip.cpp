/*
 * Shows an achievement's unlock day as one line of muted caption text, drawn right-aligned and
 * vertically centred. The text comes from unlockDateText and is cached in m_text; the size hint is
 * measured from that same text and font, so the widget is always exactly as wide as its label.
 */
#include "app/ui/game/UnlockDateChip.h"

#include "app/ui/game/AchievementRowTexts.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TypeScale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrovin {

UnlockDateChip::UnlockDateChip(qint64 unlockTime, QWidget* parent)
    : QWidget(parent)
{
    followTheme(this);
    setUnlockTime(unlockTime);
}

void UnlockDateChip::setUnlockTime(qint64 unlockTime)
{
    const QString text = unlockDateText(unlockTime);
    // Same day, same text: skip the relayout and repaint. A new day changes the width, so
    // updateGeometry runs before update.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

// Width is rounded up, so a 41.3-pixel label gets 42 and is never clipped.
QSize UnlockDateChip::sizeHint() const
{
    const QFontMetricsF metrics(typeFont(TypeRole::caption));
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))),
                 static_cast<int>(std::ceil(typeLineHeight(TypeRole::caption))));
}

void UnlockDateChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(typeFont(TypeRole::caption));
    painter.setPen(paletteOf(this).textMuted);
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, m_text);
}

} // namespace kestrovin
