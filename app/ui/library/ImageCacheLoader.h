#pragma once

#include "app/ui/library/NetworkImageLoader.h"

#include <QFuture>

#include <functional>
#include <memory>

namespace kestrovin {

class ImageCache;

// The image loader over the engine's image cache. The cache is made at the first load,
// once its folder is known.
class ImageCacheLoader final : public NetworkImageLoader {
public:
    using CacheMaker = std::function<QCoro::Task<std::shared_ptr<ImageCache>>()>;

    explicit ImageCacheLoader(CacheMaker makeCache);
    explicit ImageCacheLoader(std::shared_ptr<ImageCache> cache);

    QCoro::Task<QImage> load(QUrl url, QSize decodeSize) override;
    QCoro::Task<QImage> loadWhileWanted(QUrl url, QSize decodeSize, CancelToken waiting) override;
    QCoro::Task<> evict(QUrl url) override;

    // The app's cache: "image_cache" in the application-support folder.
    static QCoro::Task<std::shared_ptr<ImageCache>> makeAppImageCache();

private:
    struct State;
    static QCoro::Task<std::shared_ptr<ImageCache>> cacheOf(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace kestrovin
