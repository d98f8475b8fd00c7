#include "app/ui/library/FileCoverImage.h"

#include "app/ui/library/CoverPainting.h"
#include "app/ui/library/NetworkImageLoader.h"

#include <QCoro/QCoroTask>
#include <QUrl>

namespace kestrovin {

namespace {

QCoro::Task<> decodeFile(std::weak_ptr<FileCoverImage*> alive, std::shared_ptr<NetworkImageLoader> loader, QUrl url,
                         QSize decodeSize, std::function<void(FileCoverImage*, QImage)> done)
{
    QImage image;
    try {
        image = co_await loader->load(url, decodeSize);
    } catch (...) {
        image = QImage();
    }
    if (const auto self = alive.lock())
        done(*self, std::move(image));
}

} // namespace

FileCoverImage::FileCoverImage(std::shared_ptr<NetworkImageLoader> loader, QString file, QSize decodeSize,
                               FallbackFactory makeFallback)
    : m_file(std::move(file))
    , m_makeFallback(std::move(makeFallback))
    , m_alive(std::make_shared<FileCoverImage*>(this))
{
    decodeFile(m_alive, std::move(loader), QUrl::fromLocalFile(m_file), decodeSize,
               [](FileCoverImage* self, QImage image) { self->finished(std::move(image)); });
}

void FileCoverImage::finished(QImage image)
{
    m_done = true;
    m_image = std::move(image);
    if (m_image.isNull() && m_makeFallback) {
        m_fallback = m_makeFallback();
        if (m_fallback)
            m_fallback->setOnChanged([this] { changed(); });
    }
    changed();
}

void FileCoverImage::paint(QPainter& painter, const QRectF& rect, const ImageColors& colors)
{
    if (!m_image.isNull())
        paintImageCover(painter, m_image, rect);
    else if (m_fallback)
        m_fallback->paint(painter, rect, colors);
    else
        paintLoadingBox(painter, rect, colors);
}

bool FileCoverImage::isAnimating() const
{
    return m_fallback && m_fallback->isAnimating();
}

} // namespace kestrovin
