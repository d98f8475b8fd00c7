/*
 * The track is drawn full width, then the clamped ratio's share of it is drawn in the bar's colour
 * with the same radius.
 */
#include "app/ui/library/CardProgressBar.h"

#include "app/ui/kit/AppPalette.h"

#include <QPainter>

#include <algorithm>

namespace kestrovin {

void CardProgressBar::paint(QPainter& painter, const QRectF& rect, const AppPalette& palette) const
{
    const qreal radius = rect.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.border);
    painter.drawRoundedRect(rect, radius, radius);
    // A ratio of 0.4 on a 200-wide bar fills 80; a ratio of zero or less draws no fill at all.
    const qreal fill = std::clamp(ratio, 0.0, 1.0) * rect.width();
    if (fill > 0) {
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(rect.topLeft(), QSizeF(fill, rect.height())), radius, radius);
    }
}

} // namespace kestrovin
