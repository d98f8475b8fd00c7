#pragma once

#include "engine/images/DecodeFit.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace kestrovin {

// The size an image of `natural` size is decoded at to fit within `bound` (or, with
// DecodeFit::cover, to just cover it), keeping its shape and never growing it. A bound
// side of 0 or less leaves that side free, so (640, 0) asks for 640 pixels wide,
// height in proportion.
QSize decodedSize(QSize natural, QSize bound, DecodeFit fit = DecodeFit::within);

// Decodes encoded image bytes at decodedSize(natural, bound, fit), with the file's own
// orientation applied. A null image when the bytes are no image. Meant for worker
// threads: it uses QImage only.
QImage decodeImage(const QByteArray& bytes, QSize bound, DecodeFit fit = DecodeFit::within);

// Reads an image file whole and decodes it as decodeImage does. A null image when the
// file is missing, cannot be read, is no regular file (a named pipe is never waited on)
// or holds no image. Meant for worker threads too.
QImage decodeImageFile(const QString& path, QSize bound, DecodeFit fit = DecodeFit::within);

} // namespace kestrovin
