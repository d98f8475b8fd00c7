#pragma once

#include "app/ui/library/ImagePainter.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace kestrovin {

// The image scaled to fill `rect` and cropped at the centre, at `opacity`.
void paintImageCover(QPainter& painter, const QImage& image, const QRectF& rect, qreal opacity = 1.0);
// The plain box shown while an image loads.
void paintLoadingBox(QPainter& painter, const QRectF& rect, const ImageColors& colors);

} // namespace kestrovin
