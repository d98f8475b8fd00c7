/*
 * Works out the size an image is decoded at and decodes bytes, or a whole file, at that size.
 * decodedSize works on the image as displayed. decodeImage measures the natural size with its
 * orientation applied, asks the reader for the smaller size when one is needed, and resizes
 * smoothly when the reader returns some other size.
 */
#include "engine/images/ImageDecoding.h"

#include "engine/platform/RegularFileRead.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace kestrovin {

QSize decodedSize(QSize natural, QSize bound, DecodeFit fit)
{
    if (natural.isEmpty())
        return natural;
    // A free side gets the scale -1 and is skipped below; natural 1280×720 with bound (640, 0)
    // gives 0.5 and -1, so the result is 640×360.
    const qreal widthScale = bound.width() > 0 ? qreal(bound.width()) / natural.width() : -1;
    const qreal heightScale = bound.height() > 0 ? qreal(bound.height()) / natural.height() : -1;
    qreal scale = 1.0;
    if (fit == DecodeFit::within) {
        if (widthScale > 0)
            scale = std::min(scale, widthScale);
        if (heightScale > 0)
            scale = std::min(scale, heightScale);
    } else if (widthScale > 0 || heightScale > 0) {
        // The larger scale reaches both sides; rounding to the nearest pixel cannot take
        // a side below the bound, since that side's exact length is at least the bound.
        scale = std::min(scale, std::max(widthScale, heightScale));
    }
    // The scale never exceeds 1, so a bound larger than the image returns it at its own size.
    if (scale >= 1.0)
        return natural;
    return QSize(std::max(1, int(std::lround(natural.width() * scale))),
                 std::max(1, int(std::lround(natural.height() * scale))));
}

QImage decodeImage(const QByteArray& bytes, QSize bound, DecodeFit fit)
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
    // The reader reports the stored size; a quarter turn swaps its sides so that the target
    // follows the displayed shape.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        natural.transpose();
    const QSize target = decodedSize(natural, bound, fit);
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
    // When the reader hands back another size than asked, it is resized to the target here.
    if (natural.isValid() && image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Only two 32-bit formats come out: premultiplied when there is alpha, opaque otherwise.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
}

QImage decodeImageFile(const QString& path, QSize bound, DecodeFit fit)
{
    const RegularFileRead file = readRegularFile(path);
    if (!file.wasRead())
        return {};
    return decodeImage(file.bytes, bound, fit);
}

} // namespace kestrovin
