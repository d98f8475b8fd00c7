/*
 * Loads a local image file through the shared NetworkImageLoader and paints it fading in over the
 * loading box. Each decode carries a generation number and reaches the painter only through a weak
 * pointer, so answers to an older request or to a destroyed painter are dropped. The first result
 * fixes the fade start. A failed first decode builds the fallback once, forwards its change
 * notices and lets it take over painting and decode sizes.
 */
#include "app/ui/library/FileCoverImage.h"

#include "app/ui/library/CoverPainting.h"
#include "app/ui/library/NetworkImageLoader.h"
#include "engine/async/Clock.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <algorithm>

namespace kestrovin {

namespace {

// Any exception from the loader counts as a failed decode, an empty image; done runs only while
// the painter still holds m_alive.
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
    : m_loader(std::move(loader))
    , m_file(std::move(file))
    , m_decodeSize(decodeSize)
    , m_makeFallback(std::move(makeFallback))
    , m_alive(std::make_shared<FileCoverImage*>(this))
{
    decode();
}

void FileCoverImage::decode()
{
    // A new generation makes any decode still running stale, so finished drops its result.
    const int generation = ++m_generation;
    decodeFile(m_alive, m_loader, QUrl::fromLocalFile(m_file), m_decodeSize,
               [generation](FileCoverImage* self, QImage image) { self->finished(std::move(image), generation); });
}

void FileCoverImage::setDecodeSize(QSize size)
{
    if (size == m_decodeSize)
        return;
    m_decodeSize = size;
    // Once the fallback has taken over, the file is not decoded again; the new size goes to the
    // fallback instead.
    if (m_fallback)
        m_fallback->setDecodeSize(size);
    else
        decode();
}

void FileCoverImage::finished(QImage image, int generation)
{
    if (generation != m_generation)
        return;
    if (!m_image.isNull()) {
        // A decode at a new size: swapped in without a second fade; a failure keeps
        // the image shown.
        if (!image.isNull()) {
            m_image = std::move(image);
            changed();
        }
        return;
    }
    m_image = std::move(image);
    // The fade starts at the first result, even an empty one; opacity stays 0 while the image is
    // null.
    m_loadedAtMs = Clock::current().monotonicMs();
    // The fallback is built at most once, and only after the first decode fails.
    if (m_image.isNull() && m_makeFallback && !m_fallback) {
        m_fallback = m_makeFallback();
        if (m_fallback) {
            m_fallback->setDecodeSize(m_decodeSize);
            m_fallback->setOnChanged([this] { changed(); });
        }
    }
    changed();
}

qreal FileCoverImage::opacity() const
{
    if (m_image.isNull())
        return 0;
    const qint64 elapsed = Clock::current().monotonicMs() - m_loadedAtMs;
    // For example, 75 ms after loading the image is drawn at half opacity over the box.
    return std::clamp(qreal(elapsed) / fadeMs, 0.0, 1.0);
}

void FileCoverImage::paint(QPainter& painter, const QRectF& rect, const ImageColors& colors)
{
    if (!m_image.isNull()) {
        const qreal fade = opacity();
        // The box stays under the image until the fade ends, so nothing behind the image shows
        // through.
        if (fade < 1.0)
            paintLoadingBox(painter, rect, colors);
        m_fitted.paint(painter, m_image, rect, fade);
    } else if (m_fallback) {
        m_fallback->paint(painter, rect, colors);
    } else {
        paintLoadingBox(painter, rect, colors);
    }
}

std::optional<qreal> FileCoverImage::fadeOverBox() const
{
    const qreal fade = opacity();
    // Gives the fade level only while a loaded image is still fading; none before loading or once
    // fully shown.
    return !m_image.isNull() && fade < 1.0 ? std::optional<qreal>(fade) : std::nullopt;
}

void FileCoverImage::paintSettled(QPainter& painter, const QRectF& rect, const ImageColors& colors)
{
    // Paints the loaded image at full opacity, skipping the fade.
    if (!m_image.isNull())
        m_fitted.paint(painter, m_image, rect);
    else
        paint(painter, rect, colors);
}

bool FileCoverImage::isAnimating() const
{
    if (!m_image.isNull())
        return opacity() < 1.0;
    return m_fallback && m_fallback->isAnimating();
}

} // namespace kestrovin
