#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace kestrovin {

// The largest centred part of an image of `imageSize` that has the aspect ratio of
// `target`: the full height and a centred band of the width when the image is wider
// than the target, else the full width and a centred band of the height.
QRectF coverSourceRect(QSizeF imageSize, QSizeF target);

// Fills `target` with the cover part of the image, smoothly scaled. A blurSigma above 0
// blurs the drawn part with a Gaussian of that sigma in target pixels; from a sigma of 4
// the blur is made on a smaller copy, a close approximation (within a few levels away
// from the border) at a small part of the cost.
void drawImageCover(QPainter& painter, const QImage& image, const QRectF& target, qreal blurSigma = 0);

} // namespace kestrovin
