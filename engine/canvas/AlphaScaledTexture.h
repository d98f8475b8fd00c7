#pragma once

#include <QImage>

namespace kestrovin {

// The texture with every pixel's own (unpremultiplied) alpha multiplied by `factor` and
// clamped to 0..1, colour kept: what a colour matrix with `factor` in its alpha-to-alpha
// cell does. Copies are kept by (image, factor), so every panel of a theme paints from
// one copy. A factor of exactly 1 answers the texture itself. Safe from any thread.
QImage alphaScaledTexture(const QImage& texture, qreal factor);

} // namespace kestrovin
