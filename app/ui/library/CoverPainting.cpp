/*
 * Draws images scaled to cover a rectangle and cropped at the centre. FittedCover does the same
 * through one pre-scaled copy per image and device size, so steady repaints only copy pixels.
 */
#include "app/ui/library/CoverPainting.h"

#include <QPainter>

namespace kestrovin {

void paintImageCover(QPainter& painter, const QImage& image, const QRectF& rect, qreal opacity)
{
    if (image.isNull() || rect.isEmpty() || opacity <= 0)
        return;
    // The larger ratio makes the image cover both sides. A 100x200 image into a 50x50 rect gives
    // scale 0.5, so a 100x100 source window taken from y 50.
    const qreal scale = std::max(rect.width() / image.width(), rect.height() / image.height());
    const QSizeF shown(rect.width() / scale, rect.height() / scale);
    const QRectF source(QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown);
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect, image, source);
    painter.restore();
}

void FittedCover::paint(QPainter& painter, const QImage& image, const QRectF& rect, qreal opacity)
{
    if (image.isNull() || rect.isEmpty() || opacity <= 0)
        return;
    // Under rotation or scaling the cached pixels would not line up with the device, so the image
    // is drawn scaled directly.
    if (painter.worldTransform().type() > QTransform::TxTranslate) {
        paintImageCover(painter, image, rect, opacity);
        return;
    }
    // The copy is sized in device pixels, at least 1x1 each way, so high-DPI screens get a sharp
    // blit.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(std::max(1, qRound(rect.width() * ratio)), std::max(1, qRound(rect.height() * ratio)));
    // The cache key changes with the image's data, so a new or changed image, or a new pixel size,
    // refits the copy.
    if (m_fitted.isNull() || m_sourceKey != image.cacheKey() || m_pixels != pixels) {
        m_fitted = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_fitted.fill(Qt::transparent);
        QPainter fitter(&m_fitted);
        paintImageCover(fitter, image, QRectF(QPointF(0, 0), QSizeF(pixels)));
        fitter.end();
        // With the ratio set, drawing at topLeft covers rect in logical units.
        m_fitted.setDevicePixelRatio(ratio);
        m_sourceKey = image.cacheKey();
        m_pixels = pixels;
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(rect.topLeft(), m_fitted);
    painter.restore();
}

void paintLoadingBox(QPainter& painter, const QRectF& rect, const ImageColors& colors)
{
    painter.fillRect(rect, colors.surfaceMuted);
}

} // namespace kestrovin
