#include "engine/images/ImageDecoding.h"

#include "engine/platform/RegularFileRead.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace kestrovin {

QSize decodedSize(QSize natural, QSize bound)
{
    if (natural.isEmpty())
        return natural;
    qreal scale = 1.0;
    if (bound.width() > 0)
        scale = std::min(scale, qreal(bound.width()) / natural.width());
    if (bound.height() > 0)
        scale = std::min(scale, qreal(bound.height()) / natural.height());
    if (scale >= 1.0)
        return natural;
    return QSize(std::max(1, int(std::lround(natural.width() * scale))),
                 std::max(1, int(std::lround(natural.height() * scale))));
}

QImage decodeImage(const QByteArray& bytes, QSize bound)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    QSize natural = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        natural.transpose();
    const QSize target = decodedSize(natural, bound);
    if (natural.isValid() && target != natural) {
        // The reader scales before it applies the orientation.
        QSize scaled = target;
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            scaled.transpose();
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (natural.isValid() && image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
}

QImage decodeImageFile(const QString& path, QSize bound)
{
    const RegularFileRead file = readRegularFile(path);
    if (!file.wasRead())
        return {};
    return decodeImage(file.bytes, bound);
}

} // namespace kestrovin
