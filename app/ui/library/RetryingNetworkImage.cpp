#include "app/ui/library/RetryingNetworkImage.h"

#include "app/ui/library/CoverPainting.h"
#include "app/ui/library/NetworkImageLoader.h"
#include "engine/async/Clock.h"

#include <QCoro/QCoroTask>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace kestrovin {

namespace {

// Parameters by value: the load outlives the call and maybe the image object; `alive`
// tells whether the object still wants the answer.
QCoro::Task<> runLoad(std::weak_ptr<void> alive, std::shared_ptr<NetworkImageLoader> loader, QUrl url,
                      QSize decodeSize, CancelToken waiting, std::function<void(QImage)> done)
{
    QImage image;
    try {
        image = co_await loader->loadWhileWanted(url, decodeSize, waiting);
    } catch (...) {
        image = QImage();
    }
    if (alive.expired())
        co_return;
    done(std::move(image));
}

QCoro::Task<> runEvictThenLoad(std::weak_ptr<void> alive, std::shared_ptr<NetworkImageLoader> loader, QUrl url,
                               std::function<void()> next)
{
    try {
        co_await loader->evict(url);
    } catch (...) {
        // A failed removal only means the next load may find the old entry.
    }
    if (alive.expired())
        co_return;
    next();
}

} // namespace

RetryingNetworkImage::RetryingNetworkImage(std::shared_ptr<NetworkImageLoader> loader, QString url, QSize decodeSize,
                                           FallbackFactory makeFallback)
    : m_loader(std::move(loader))
    , m_url(std::move(url))
    , m_decodeSize(decodeSize)
    , m_makeFallback(std::move(makeFallback))
    , m_alive(std::make_shared<Alive>(Alive{this}))
{
    startLoad();
}

RetryingNetworkImage::~RetryingNetworkImage()
{
    // Gone first, so that a load the cancellation ends at once finds nobody to tell.
    m_alive.reset();
    m_waiting.cancel();
}

QString RetryingNetworkImage::loadKey() const
{
    return m_url + QLatin1Char('#') + QString::number(m_attempt);
}

void RetryingNetworkImage::startLoad()
{
    // A retry keeps showing the fallback (see paint) while it loads.
    m_phase = Phase::loading;
    Alive* alive = m_alive.get();
    const int generation = ++m_generation;
    load([alive, generation](QImage image) {
        if (generation != alive->self->m_generation)
            return;
        if (image.isNull())
            alive->self->failed();
        else
            alive->self->loaded(std::move(image));
    });
}

void RetryingNetworkImage::load(std::function<void(QImage)> done)
{
    CancelToken replaced = std::exchange(m_waiting, CancelToken());
    runLoad(std::weak_ptr<void>(m_alive), m_loader, QUrl(m_url), m_decodeSize, m_waiting, std::move(done));
    // After the new load joined: a download both want runs on.
    replaced.cancel();
}

void RetryingNetworkImage::setDecodeSize(QSize size)
{
    if (size == m_decodeSize)
        return;
    m_decodeSize = size;
    if (m_fallback)
        m_fallback->setDecodeSize(size);
    switch (m_phase) {
    case Phase::loading:
        // The load under way is for the old size; its answer is dropped.
        startLoad();
        break;
    case Phase::loaded:
        reloadAtSize();
        break;
    case Phase::failed:
        // A retry that is due loads at the new size.
        break;
    }
}

void RetryingNetworkImage::reloadAtSize()
{
    Alive* alive = m_alive.get();
    const int generation = ++m_generation;
    load([alive, generation](QImage image) {
        RetryingNetworkImage* self = alive->self;
        // A failure here keeps the image shown; it was loaded once, so nothing retries.
        if (generation != self->m_generation || image.isNull())
            return;
        self->m_image = std::move(image);
        self->changed();
    });
}

void RetryingNetworkImage::loaded(QImage image)
{
    m_image = std::move(image);
    m_phase = Phase::loaded;
    m_loadedAtMs = Clock::current().monotonicMs();
    changed();
}

void RetryingNetworkImage::failed()
{
    m_phase = Phase::failed;
    showFallback();
    if (m_attempt < maxRetries) {
        ++m_attempt;
        Alive* alive = m_alive.get();
        m_retryTimer = Clock::current().singleShot(Clock::Duration(retryDelayMs), [alive, weak = std::weak_ptr<void>(m_alive)] {
            runEvictThenLoad(weak, alive->self->m_loader, QUrl(alive->self->m_url), [alive] {
                // The fallback stays shown while the next attempt loads.
                alive->self->startLoad();
            });
        });
    }
    changed();
}

void RetryingNetworkImage::showFallback()
{
    if (m_fallback || !m_makeFallback)
        return;
    m_fallback = m_makeFallback();
    if (m_fallback) {
        m_fallback->setDecodeSize(m_decodeSize);
        m_fallback->setOnChanged([this] { changed(); });
    }
}

qreal RetryingNetworkImage::opacity() const
{
    if (m_phase != Phase::loaded)
        return 0;
    const qint64 elapsed = Clock::current().monotonicMs() - m_loadedAtMs;
    return std::clamp(qreal(elapsed) / fadeMs, 0.0, 1.0);
}

bool RetryingNetworkImage::isAnimating() const
{
    if (m_phase == Phase::loaded)
        return opacity() < 1.0 || (m_fallback && m_fallback->isAnimating());
    return m_fallback && m_fallback->isAnimating();
}

std::optional<qreal> RetryingNetworkImage::fadeOverBox() const
{
    if (m_phase != Phase::loaded || m_fallback)
        return std::nullopt;
    const qreal fade = opacity();
    return fade < 1.0 ? std::optional<qreal>(fade) : std::nullopt;
}

void RetryingNetworkImage::paintSettled(QPainter& painter, const QRectF& rect, const ImageColors& colors)
{
    if (m_phase == Phase::loaded)
        m_fitted.paint(painter, m_image, rect);
    else
        paint(painter, rect, colors);
}

void RetryingNetworkImage::paint(QPainter& painter, const QRectF& rect, const ImageColors& colors)
{
    const qreal fade = opacity();
    if (m_fallback && fade < 1.0)
        m_fallback->paint(painter, rect, colors);
    else if (!m_fallback && fade < 1.0)
        paintLoadingBox(painter, rect, colors);
    if (m_phase == Phase::loaded)
        m_fitted.paint(painter, m_image, rect, fade);
}

} // namespace kestrovin
