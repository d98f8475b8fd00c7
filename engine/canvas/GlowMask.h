#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

namespace kestrovin {

// How far a glow of this sigma reaches beyond its shape: 3 sigma, in whole pixels.
int glowMargin(qreal sigma);

// The soft alpha of a glow around a rounded rectangle of `size` and corner `radius`:
// the shape filled opaque, blurred with a Gaussian of `sigma`, on an Alpha8 image that
// is glowMargin(sigma) larger on every side. Masks are kept by (size, radius, sigma),
// so the pulsing badges of a page share one mask and only change its opacity.
// Safe from any thread.
QImage glowMask(QSize size, qreal radius, qreal sigma);

// Paints the glow of a rounded rectangle in `color` (its alpha included) centred on
// `rect`, which is rounded to whole pixels.
void paintGlow(QPainter& painter, const QRectF& rect, qreal radius, qreal sigma, const QColor& color);

} // namespace kestrovin
