#include "app/ui/library/ImageCacheLoader.h"

#include "app/core/ApplicationSupportFolder.h"
#include "engine/images/ImageCache.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QPromise>

#include <optional>

namespace kestrovin {

struct ImageCacheLoader::State {
    CacheMaker makeCache;
    std::shared_ptr<ImageCache> cache;
    // Loads that come while the cache is being made wait for the same one.
    std::optional<QFuture<std::shared_ptr<ImageCache>>> making;
};

ImageCacheLoader::ImageCacheLoader(CacheMaker makeCache)
    : m_state(std::make_shared<State>())
{
    m_state->makeCache = std::move(makeCache);
}

ImageCacheLoader::ImageCacheLoader(std::shared_ptr<ImageCache> cache)
    : m_state(std::make_shared<State>())
{
    m_state->cache = std::move(cache);
}

QCoro::Task<std::shared_ptr<ImageCache>> ImageCacheLoader::cacheOf(std::shared_ptr<State> state)
{
    // A copy: GCC 12 moves from the operand of co_return even when it is no local.
    if (std::shared_ptr<ImageCache> cache = state->cache)
        co_return cache;
    if (!state->making) {
        auto promise = std::make_shared<QPromise<std::shared_ptr<ImageCache>>>();
        promise->start();
        state->making = promise->future();
        [](std::shared_ptr<State> state, std::shared_ptr<QPromise<std::shared_ptr<ImageCache>>> promise)
            -> QCoro::Task<> {
            try {
                state->cache = co_await state->makeCache();
                promise->addResult(state->cache);
            } catch (...) {
                promise->setException(std::current_exception());
                state->making.reset();
            }
            promise->finish();
        }(state, promise);
    }
    QFuture<std::shared_ptr<ImageCache>> making = *state->making;
    co_return co_await making;
}

QCoro::Task<QImage> ImageCacheLoader::load(QUrl url, QSize decodeSize)
{
    const std::shared_ptr<ImageCache> cache = co_await cacheOf(m_state);
    co_return co_await cache->load(std::move(url), decodeSize);
}

QCoro::Task<QImage> ImageCacheLoader::loadWhileWanted(QUrl url, QSize decodeSize, CancelToken waiting)
{
    const std::shared_ptr<ImageCache> cache = co_await cacheOf(m_state);
    co_return co_await cache->load(std::move(url), decodeSize, DecodeFit::within, std::move(waiting));
}

QCoro::Task<> ImageCacheLoader::evict(QUrl url)
{
    const std::shared_ptr<ImageCache> cache = co_await cacheOf(m_state);
    co_await cache->evict(std::move(url));
}

QCoro::Task<std::shared_ptr<ImageCache>> ImageCacheLoader::makeAppImageCache()
{
    const QString support = co_await applicationSupportFolder();
    ImageCacheOptions options;
    options.folder = QDir(support).filePath(QStringLiteral("image_cache"));
    // The grid keeps about two dozen covers on screen and the pages a handful of
    // headers; 32 MB of decoded pixels still holds some 170 card covers for scrolling
    // back, and keeps a 2,000-game library scrolled end to end inside its memory goal.
    options.memoryBudgetBytes = 32 * 1024 * 1024;
    co_return std::make_shared<ImageCache>(std::move(options));
}

} // namespace kestrovin
