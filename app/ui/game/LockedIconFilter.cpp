/*
 * Makes a grey, faded copy of an icon pixel by pixel.
 */
#include "app/ui/game/LockedIconFilter.h"

#include <cmath>

namespace kestrovin {

QImage LockedIconFilter::apply(const QImage& image)
{
    // A null image is returned as it is.
    if (image.isNull())
        return image;
    // Straight (not premultiplied) alpha, so the luminance is that of the colour itself.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = line[x];
            // BT.709 luma weights. Pure red (255, 0, 0) gives 54.2, which rounds to grey 54.
            const double luminance = 0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel);
            const int grey = qBound(0, static_cast<int>(std::lround(luminance)), 255);
            // Full alpha becomes 255 * 0.65 = 165.75, which rounds to 166.
            const int alpha = qBound(0, static_cast<int>(std::lround(qAlpha(pixel) * opacity)), 255);
            // Written in place on the converted copy; the input image is not changed.
            line[x] = qRgba(grey, grey, grey, alpha);
        }
    }
    return out;
}

} // namespace kestrovin
