#include "app/ui/library/CoverPainting.h"

#include <QPainter>

namespace kestrovin {

void paintImageCover(QPainter& painter, const QImage& image, const QRectF& rect, qreal opacity)
{
    if (image.isNull() || rect.isEmpty() || opacity <= 0)
        return;
    const qreal scale = std::max(rect.width() / image.width(), rect.height() / image.height());
    const QSizeF shown(rect.width() / scale, rect.height() / scale);
    const QRectF source(QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown);
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect, image, source);
    painter.restore();
}

void paintLoadingBox(QPainter& painter, const QRectF& rect, const ImageColors& colors)
{
    painter.fillRect(rect, colors.surfaceMuted);
}

} // namespace kestrovin
