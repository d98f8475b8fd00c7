#pragma once

#include <QByteArray>
#include <QImage>

namespace kestrovin {

// The image as PNG bytes. Throws std::runtime_error("PNG encoding returned null") when
// the image is null or the encoder fails.
QByteArray encodePng(const QImage& image);

} // namespace kestrovin
