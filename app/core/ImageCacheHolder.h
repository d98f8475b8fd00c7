#pragma once

#include "app/core/ApplicationSupportFolder.h"
#include "engine/images/ImageCache.h"
#include "engine/state/AsyncProvider.h"

#include <memory>

namespace kestrovin {

// The app's one image cache, kept for the run: downloaded images live in the "images"
// folder of the application-support folder.
inline const AsyncProvider<std::shared_ptr<ImageCache>> imageCacheProvider(
    [](Ref) -> QCoro::Task<std::shared_ptr<ImageCache>> {
        ImageCacheOptions options;
        options.folder = co_await applicationSupportFolder() + QStringLiteral("/images");
        co_return std::make_shared<ImageCache>(std::move(options));
    });

} // namespace kestrovin
