#include "app/ui/showcase/PicturePng.h"

#include "engine/canvas/PngEncoding.h"

#include <QCoro/QCoroFuture>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace kestrovin {

QByteArray rasterisePicturePng(const PictureRecording& recording, QSize size, const PictureEncoder& encoder)
{
    QByteArray bytes;
    {
        QImage raster(size, QImage::Format_ARGB32_Premultiplied);
        if (raster.isNull())
            throw std::runtime_error("the picture's raster could not be allocated");
        raster.fill(Qt::transparent);
        {
            QPainter painter(&raster);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
            recording(painter);
        }
        bytes = encoder ? encoder(raster) : encodePng(raster);
    } // the raster goes here, before the bytes travel back
    if (bytes.isNull() || bytes.isEmpty())
        throw std::runtime_error("PNG encoding returned null");
    return bytes;
}

namespace {

struct Outcome {
    QByteArray bytes;
    std::exception_ptr failure;
};

QCoro::Task<QByteArray> bytesOf(QFuture<Outcome> work)
{
    const Outcome outcome = co_await work;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return outcome.bytes;
}

} // namespace

// Not a coroutine itself: the recording moves straight into the worker's call, so the
// pictures it holds go in the worker once the bytes are made.
QCoro::Task<QByteArray> encodePicturePng(PictureRecording recording, QSize size, PictureEncoder encoder)
{
    // The failure travels back as it was thrown: a worker's exception would otherwise
    // reach the caller wrapped as an unhandled one, its message lost.
    QFuture<Outcome> work = QtConcurrent::run(
        [recording = std::move(recording), size, encoder = std::move(encoder)]() -> Outcome {
            try {
                return {rasterisePicturePng(recording, size, encoder), nullptr};
            } catch (...) {
                return {{}, std::current_exception()};
            }
        });
    return bytesOf(std::move(work));
}

} // namespace kestrovin
