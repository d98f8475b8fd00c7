#pragma once

#include "engine/http/CancelToken.h"
#include "engine/state/ValueProvider.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QUrl>

#include <memory>

namespace kestrovin {

// Loads images by URL through the disk and memory caches, decoded near the size they
// are drawn at. The images of the pages reach it through networkImageLoaderProvider,
// so tests put a fake in its place.
class NetworkImageLoader {
public:
    virtual ~NetworkImageLoader() = default;
    // The decoded image; a failure throws or answers a null image.
    virtual QCoro::Task<QImage> load(QUrl url, QSize decodeSize) = 0;
    // The same for a caller that may stop waiting: once `waiting` is cancelled the load
    // may be dropped (a download nobody else waits for leaves its queue). A loader that
    // cannot drop loads just loads.
    virtual QCoro::Task<QImage> loadWhileWanted(QUrl url, QSize decodeSize, CancelToken waiting)
    {
        Q_UNUSED(waiting);
        return load(std::move(url), decodeSize);
    }
    // Forgets the URL in both caches, so the next load fetches it again.
    virtual QCoro::Task<> evict(QUrl url) = 0;
};

extern const ValueProvider<std::shared_ptr<NetworkImageLoader>> networkImageLoaderProvider;

} // namespace kestrovin
