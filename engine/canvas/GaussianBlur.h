#pragma once

#include <QImage>

#include <vector>

namespace kestrovin {

// The normalised weights of a Gaussian of standard deviation sigma, reaching 3 sigma
// out on each side (2 × ceil(3 sigma) + 1 taps, summing to 1).
std::vector<float> gaussianKernel(qreal sigma);

// Blurs an image with a Gaussian of standard deviation sigma (in pixels) on both axes,
// as two one-dimensional passes over premultiplied colour. Pixels beyond an edge repeat
// the edge pixel, so a flat image stays flat up to its border. The result has the
// source's size; it is ARGB32 premultiplied, or RGBA float premultiplied for a float
// source. A sigma of 0 or less answers the image unchanged. Safe to call from any
// thread: it touches nothing but its arguments.
QImage gaussianBlur(const QImage& source, qreal sigma);

} // namespace kestrovin
