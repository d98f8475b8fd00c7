/*
 * Paints the last-resort image: the loading box with an image icon centred on it.
 */
#include "app/ui/library/CoverPlaceholder.h"

#include "app/ui/library/CoverPainting.h"
#include "app/ui/kit/Icons.h"

#include <QPainter>

#include <algorithm>

namespace kestrovin {

void CoverPlaceholder::paint(QPainter& painter, const QRectF& rect, const ImageColors& colors)
{
    paintLoadingBox(painter, rect, colors);
    // The icon is 22% of the shorter side, kept within 12 to 40: a 100-wide card gets 22, and a
    // 300-wide one gets 40.
    const qreal side = std::clamp(std::min(rect.width(), rect.height()) * 0.22, 12.0, 40.0);
    const QRectF icon(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    paintIcon(painter, IconRole::image, icon, colors.textMuted);
}

} // namespace kestrovin
