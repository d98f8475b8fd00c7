/*
 * Supplies the default loader, an ImageCacheLoader built with its app image cache factory and
 * handed out as the base interface.
 */
#include "app/ui/library/NetworkImageLoader.h"

#include "app/ui/library/ImageCacheLoader.h"

namespace kestrovin {

const ValueProvider<std::shared_ptr<NetworkImageLoader>> networkImageLoaderProvider([](Ref) {
    return std::shared_ptr<NetworkImageLoader>(std::make_shared<ImageCacheLoader>(&ImageCacheLoader::makeAppImageCache));
});

} // namespace kestrovin
