#include "engine/canvas/PngEncoding.h"

#include <QBuffer>
#include <QImageWriter>

#include <stdexcept>

namespace kestrovin {

namespace {

// Qt's PNG writer turns quality q into zlib level (100 − q) × 9 ÷ 91: 50 gives level 4,
// the first level that searches for longer matches lazily. On the app's 1920 × 1080
// pictures it takes about half the time of the default level 6 for files a few percent
// larger; above it the time grows much faster than the files shrink.
constexpr int pngQuality = 50;

// Whether every pixel of a 32-bit image with alpha is opaque.
bool allOpaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 255)
                return false;
        }
    }
    return true;
}

// An opaque picture goes out without its alpha channel: a quarter fewer bytes through
// zlib for the same pixels. Premultiplied or not, an opaque pixel is its own RGB32 form,
// so the view shares the image's memory.
QImage withoutNeedlessAlpha(const QImage& image)
{
    const QImage::Format format = image.format();
    if ((format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied) || !allOpaque(image))
        return image;
    QImage view(image.constBits(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGB32);
    view.setDevicePixelRatio(image.devicePixelRatio());
    return view;
}

} // namespace

QByteArray encodePng(const QImage& image)
{
    QByteArray bytes;
    if (!image.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(pngQuality);
        if (!writer.write(withoutNeedlessAlpha(image)))
            bytes.clear();
    }
    if (bytes.isEmpty())
        throw std::runtime_error("PNG encoding returned null");
    return bytes;
}

} // namespace kestrovin
