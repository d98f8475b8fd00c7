#include "engine/canvas/PngEncoding.h"

#include <QBuffer>
#include <QImageWriter>

#include <stdexcept>

namespace kestrovin {

QByteArray encodePng(const QImage& image)
{
    QByteArray bytes;
    if (!image.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image))
            bytes.clear();
    }
    if (bytes.isEmpty())
        throw std::runtime_error("PNG encoding returned null");
    return bytes;
}

} // namespace kestrovin
