#pragma once

#include "app/ui/library/ImagePainter.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace kestrovin {

// The image scaled to fill `rect` and cropped at the centre, at `opacity`.
void paintImageCover(QPainter& painter, const QImage& image, const QRectF& rect, qreal opacity = 1.0);
// An image fitted once to the device pixels of the rectangle it is drawn into, so a
// repaint is a plain blit instead of a scaled draw; fitted again when the image or
// the size changes (a hover scale, a resize).
class FittedCover {
public:
    // As paintImageCover.
    void paint(QPainter& painter, const QImage& image, const QRectF& rect, qreal opacity = 1.0);

private:
    qint64 m_sourceKey = 0;
    QSize m_pixels;
    QImage m_fitted;
};

// The plain box shown while an image loads.
void paintLoadingBox(QPainter& painter, const QRectF& rect, const ImageColors& colors);

} // namespace kestrovin
