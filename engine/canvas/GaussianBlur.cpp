#include "engine/canvas/GaussianBlur.h"

#include <algorithm>
#include <cmath>

namespace kestrovin {

namespace {

bool isFloatFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return true;
    default:
        return false;
    }
}

// One output line of the symmetric kernel: out[i] = sum over k of kernel[k] × line k
// away, where `near(k)` and `far(k)` are the lines k before and k after. Each tap is one
// multiply-add over a whole contiguous line, which the compiler turns into vector code;
// folding the two halves of the kernel together halves the multiplies.
template <typename Before, typename After>
void blurLine(float* out, const float* centre, Before near, After far, const std::vector<float>& kernel, size_t count)
{
    const int radius = int(kernel.size() / 2);
    const float middle = kernel[size_t(radius)];
    for (size_t i = 0; i < count; ++i)
        out[i] = middle * centre[i];
    for (int k = 1; k <= radius; ++k) {
        const float w = kernel[size_t(radius + k)];
        const float* before = near(k);
        const float* after = far(k);
        for (size_t i = 0; i < count; ++i)
            out[i] += w * (before[i] + after[i]);
    }
}

} // namespace

std::vector<float> gaussianKernel(qreal sigma)
{
    if (sigma <= 0.0)
        return {1.0f};
    const int radius = int(std::ceil(3.0 * sigma));
    std::vector<float> kernel(size_t(2 * radius + 1));
    double total = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-(double(i) * i) / (2.0 * sigma * sigma));
        kernel[size_t(i + radius)] = float(w);
        total += w;
    }
    for (float& w : kernel)
        w = float(w / total);
    return kernel;
}

QImage gaussianBlur(const QImage& source, qreal sigma)
{
    if (source.isNull() || sigma <= 0.0)
        return source;
    const bool floatSource = isFloatFormat(source.format());
    const std::vector<float> kernel = gaussianKernel(sigma);
    const int radius = int(kernel.size() / 2);
    const QImage input = source.convertToFormat(QImage::Format_RGBA32FPx4_Premultiplied);
    QImage result(input.size(), QImage::Format_RGBA32FPx4_Premultiplied);
    if (input.isNull() || result.isNull())
        return {};
    const int width = input.width();
    const int height = input.height();
    const size_t lineFloats = size_t(width) * 4;

    // Across: each row is copied between repeats of its edge pixels, so that every tap
    // reads a contiguous stretch of the same length.
    std::vector<float> across(lineFloats * size_t(height));
    std::vector<float> padded(size_t(width + 2 * radius) * 4);
    for (int y = 0; y < height; ++y) {
        const float* row = reinterpret_cast<const float*>(input.constScanLine(y));
        for (int i = 0; i < radius; ++i) {
            std::copy(row, row + 4, padded.begin() + ptrdiff_t(i) * 4);
            std::copy(row + lineFloats - 4, row + lineFloats, padded.begin() + ptrdiff_t(radius + width + i) * 4);
        }
        std::copy(row, row + lineFloats, padded.begin() + ptrdiff_t(radius) * 4);
        const float* centre = padded.data() + size_t(radius) * 4;
        blurLine(
            across.data() + size_t(y) * lineFloats, centre, [centre](int k) { return centre - ptrdiff_t(k) * 4; },
            [centre](int k) { return centre + ptrdiff_t(k) * 4; }, kernel, lineFloats);
    }

    // Down: whole rows are the lines, rows beyond an edge repeat the edge row.
    const float* rows = across.data();
    const auto rowAt = [rows, height, lineFloats](int y) { return rows + size_t(std::clamp(y, 0, height - 1)) * lineFloats; };
    for (int y = 0; y < height; ++y) {
        blurLine(
            reinterpret_cast<float*>(result.scanLine(y)), rowAt(y), [&rowAt, y](int k) { return rowAt(y - k); },
            [&rowAt, y](int k) { return rowAt(y + k); }, kernel, lineFloats);
    }

    result.setDevicePixelRatio(source.devicePixelRatio());
    if (floatSource)
        return result;
    return result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace kestrovin
