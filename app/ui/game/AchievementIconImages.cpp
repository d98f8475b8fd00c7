/*
 * Provides the icon image loader: each call waits for the shared image cache future, then loads
 * and decodes the address through that cache at the given size.
 */
#include "app/ui/game/AchievementIconImages.h"

#include "app/core/ImageCacheHolder.h"

#include <QCoro/QCoroFuture>

namespace kestrovin {

namespace {

QCoro::Task<QImage> loadThroughCache(QFuture<std::shared_ptr<ImageCache>> cacheFuture, QUrl url, QSize decodeSize)
{
    const std::shared_ptr<ImageCache> cache = co_await cacheFuture;
    QImage image = co_await cache->load(std::move(url), decodeSize);
    co_return image;
}

} // namespace

const ValueProvider<AchievementImageLoad> achievementImageLoadProvider([](Ref ref) -> AchievementImageLoad {
    // The future is captured once, so every call waits on the same cache.
    QFuture<std::shared_ptr<ImageCache>> cache = ref.watchFuture(imageCacheProvider);
    return [cache](QUrl url, QSize decodeSize) { return loadThroughCache(cache, std::move(url), decodeSize); };
});

} // namespace kestrovin
