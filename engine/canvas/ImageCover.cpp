#include "engine/canvas/ImageCover.h"

#include "engine/canvas/GaussianBlur.h"

#include <QPainter>

#include <cmath>

namespace kestrovin {

QRectF coverSourceRect(QSizeF imageSize, QSizeF target)
{
    const qreal iw = imageSize.width();
    const qreal ih = imageSize.height();
    if (iw <= 0 || ih <= 0 || target.width() <= 0 || target.height() <= 0)
        return {};
    const qreal r = target.width() / target.height();
    if (iw / ih > r)
        return QRectF((iw - r * ih) / 2, 0, r * ih, ih);
    return QRectF(0, (ih - iw / r) / 2, iw, iw / r);
}

void drawImageCover(QPainter& painter, const QImage& image, const QRectF& target, qreal blurSigma)
{
    const QRectF source = coverSourceRect(image.size(), target.size());
    if (source.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (blurSigma <= 0) {
        painter.drawImage(target, image, source);
    } else {
        // Scaled to the target's pixels first, so that sigma means target pixels; the
        // blur repeats the edge pixels, so the picture's border does not darken.
        const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QSize pixels(std::max(1, int(std::ceil(target.width() * scale))),
                           std::max(1, int(std::ceil(target.height() * scale))));
        QImage part(pixels, QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::transparent);
        {
            QPainter scaler(&part);
            scaler.setRenderHint(QPainter::SmoothPixmapTransform);
            scaler.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image, source);
        }
        painter.drawImage(target, gaussianBlur(part, blurSigma * scale));
    }
    painter.restore();
}

} // namespace kestrovin
