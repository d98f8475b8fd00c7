#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>

#include <functional>

class QPainter;

namespace kestrovin {

// The painting of one picture, replayed onto a raster in a worker. It owns copies of
// everything it draws: it must touch nothing that the UI thread may change meanwhile.
using PictureRecording = std::function<void(QPainter&)>;
using PictureEncoder = std::function<QByteArray(const QImage&)>;

// Rasterises the recording at `size` and encodes the raster as PNG, both in a worker;
// only the bytes come back. Fails with "PNG encoding returned null" when the encoder
// answers nothing; the raster is dropped in the worker either way.
QCoro::Task<QByteArray> encodePicturePng(PictureRecording recording, QSize size, PictureEncoder encoder = {});

// The same, synchronously on the calling thread (what the worker runs).
QByteArray rasterisePicturePng(const PictureRecording& recording, QSize size, const PictureEncoder& encoder);

} // namespace kestrovin
