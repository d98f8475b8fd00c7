#include "engine/canvas/ImageCover.h"

#include "engine/canvas/GaussianBlur.h"

#include <QPainter>

#include <algorithm>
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

namespace {

// The blurred cover at the target's pixel size. Detail finer than sigma does not survive
// a blur, so a heavy one (sigma of 4 pixels or more) is made on a copy `factor` times
// smaller and drawn back up smoothly: area-averaging down adds a box of width `factor`
// and bilinear scaling up a tent of the same half width, together a variance of about
// factor² / 4, which the smaller blur leaves out. The picture matches the full-size blur
// to within a few levels at a small part of the work (1/factor² of the pixels, 1/factor
// of the taps).
QImage blurredCover(const QImage& image, const QRectF& source, QSize pixels, qreal sigma)
{
    const int factor = std::clamp(int(sigma / 2), 1, 8);
    if (factor < 2) {
        QImage part(pixels, QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::transparent);
        {
            QPainter scaler(&part);
            scaler.setRenderHint(QPainter::SmoothPixmapTransform);
            scaler.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image, source);
        }
        return gaussianBlur(part, sigma);
    }
    const QSize small(std::max(1, int(std::ceil(qreal(pixels.width()) / factor))),
                      std::max(1, int(std::ceil(qreal(pixels.height()) / factor))));
    // Whole source pixels, so the smooth scaling averages areas rather than sampling.
    const QImage part = image.copy(source.toAlignedRect())
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                            .scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const qreal rest = std::sqrt(std::max(sigma * sigma - factor * factor / 4.0, 0.0)) / factor;
    return gaussianBlur(part, rest);
}

} // namespace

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
        // Made at the target's pixels, so that sigma means target pixels; the blur
        // repeats the edge pixels, so the picture's border does not darken.
        const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QSize pixels(std::max(1, int(std::ceil(target.width() * scale))),
                           std::max(1, int(std::ceil(target.height() * scale))));
        const QImage blurred = blurredCover(image, source, pixels, blurSigma * scale);
        painter.drawImage(target, blurred, QRectF(QPointF(0, 0), QSizeF(blurred.size())));
    }
    painter.restore();
}

} // namespace kestrovin
