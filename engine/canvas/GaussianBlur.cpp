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

// One pass along rows (horizontal) or columns (vertical) of a float RGBA image.
void blurPass(const QImage& from, QImage& to, const std::vector<float>& kernel, bool horizontal)
{
    const int width = from.width();
    const int height = from.height();
    const int radius = int(kernel.size() / 2);
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    std::vector<float> line(size_t(length) * 4);
    for (int l = 0; l < lines; ++l) {
        // Gather the line, so that the vertical pass reads contiguous memory too.
        for (int i = 0; i < length; ++i) {
            const int x = horizontal ? i : l;
            const int y = horizontal ? l : i;
            const float* pixel = reinterpret_cast<const float*>(from.constScanLine(y)) + size_t(x) * 4;
            std::copy(pixel, pixel + 4, line.begin() + size_t(i) * 4);
        }
        for (int i = 0; i < length; ++i) {
            float sum[4] = {0, 0, 0, 0};
            for (int k = -radius; k <= radius; ++k) {
                const int j = std::clamp(i + k, 0, length - 1);
                const float w = kernel[size_t(k + radius)];
                const float* pixel = line.data() + size_t(j) * 4;
                for (int c = 0; c < 4; ++c)
                    sum[c] += w * pixel[c];
            }
            const int x = horizontal ? i : l;
            const int y = horizontal ? l : i;
            float* out = reinterpret_cast<float*>(to.scanLine(y)) + size_t(x) * 4;
            std::copy(sum, sum + 4, out);
        }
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
    const QImage input = source.convertToFormat(QImage::Format_RGBA32FPx4_Premultiplied);
    QImage across(input.size(), QImage::Format_RGBA32FPx4_Premultiplied);
    QImage result(input.size(), QImage::Format_RGBA32FPx4_Premultiplied);
    if (across.isNull() || result.isNull())
        return {};
    blurPass(input, across, kernel, true);
    blurPass(across, result, kernel, false);
    result.setDevicePixelRatio(source.devicePixelRatio());
    if (floatSource)
        return result;
    return result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace kestrovin
