#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace kestrovin {

// The size an image of `natural` size is decoded at to fit within `bound`, keeping its
// shape and never growing it. A bound side of 0 or less leaves that side free, so
// (640, 0) asks for 640 pixels wide, height in proportion.
QSize decodedSize(QSize natural, QSize bound);

// Decodes encoded image bytes at decodedSize(natural, bound), with the file's own
// orientation applied. A null image when the bytes are no image. Meant for worker
// threads: it uses QImage only.
QImage decodeImage(const QByteArray& bytes, QSize bound);

} // namespace kestrovin
