#include "app/ui/showcase/UiImages.h"

#include "app/core/AppLog.h"
#include "app/core/ImageCacheHolder.h"
#include "app/steam/online/StoreItemProviders.h"
#include "app/ui/library/LocalFileForUrl.h"
#include "app/ui/kit/TexturedPanel.h"
#include "engine/images/ImageCache.h"

#include <QCoro/QCoroFuture>

namespace kestrovin {

namespace {

// A showcase cover is decoded to cover twice its tile's pixels each way (never more than
// the file holds). The tile sits at a fractional position, so the cover is always
// resampled as it is drawn: from twice the pixels that is a 2:1 reduction, as sharp as
// drawing the full-size cover was; from exactly the tile's pixels it would blur every
// edge by up to half a pixel. All the covers together then hold at most four times the
// picture's own raster, however many games there are.
constexpr int showcaseCoverOversampling = 2;

} // namespace

UiImageSource imageProviderForUrl(const QString& url)
{
    if (const std::optional<QString> file = localFileForUrl(url))
        return imageProviderForFile(*file);
    return UiImageSource{QUrl(url)};
}

std::optional<UiImageSource> imageProviderForOptionalUrl(const std::optional<QString>& url)
{
    if (!url)
        return std::nullopt;
    return imageProviderForUrl(*url);
}

UiImageSource imageProviderForFile(const QString& path)
{
    return UiImageSource{QUrl::fromLocalFile(path)};
}

QCoro::Task<QImage> resolveUiImage(QFuture<std::shared_ptr<ImageCache>> cache, UiImageSource source)
{
    const std::shared_ptr<ImageCache> images = co_await cache;
    // A shallow copy: the caller's handle on the pixels the cache decoded.
    co_return co_await images->load(source.url, source.coverPixels, DecodeFit::cover);
}

QCoro::Task<std::optional<QImage>> loadGrainTexture(UiImageLoader loader, bool dark)
{
    const QString asset = QString::fromLatin1(dark ? TexturedPanel::darkGrainAsset : TexturedPanel::lightGrainAsset);
    try {
        QCoro::Task<QImage> decoding = loader(UiImageSource{QUrl(QStringLiteral("asset:") + asset)});
        QImage texture = co_await std::move(decoding);
        if (!texture.isNull())
            co_return texture;
    } catch (...) {
        // A missing texture leaves the plain colour.
    }
    co_return std::nullopt;
}

const ValueProvider<UiImageLoader> imageLoaderProvider([](Ref ref) -> UiImageLoader {
    const QFuture<std::shared_ptr<ImageCache>> cache = ref.watchFuture(imageCacheProvider);
    return [cache](UiImageSource source) { return resolveUiImage(cache, std::move(source)); };
});

const ValueProvider<UrlImageLoader> urlImageLoaderProvider([](Ref ref) -> UrlImageLoader {
    const UiImageLoader loader = ref.watch(imageLoaderProvider);
    return [loader](QString url, QSize coverPixels) {
        UiImageSource source = imageProviderForUrl(url);
        source.coverPixels = coverPixels;
        return loader(std::move(source));
    };
});

const ValueProvider<GrainTextureLoader> grainTextureLoaderProvider([](Ref ref) -> GrainTextureLoader {
    const UiImageLoader loader = ref.watch(imageLoaderProvider);
    return [loader](bool dark) { return loadGrainTexture(loader, dark); };
});

QCoro::Task<std::optional<QImage>> loadShowcaseCoverImage(Ref ref, int appId, QSize tilePixels)
{
    try {
        const QFuture<std::optional<StoreItem>> itemLoad = ref.container().future(storeItemProvider(appId));
        const std::optional<StoreItem> item = co_await itemLoad;
        if (!item)
            co_return std::nullopt;
        const std::optional<QString> url = item->capsuleUrl ? item->capsuleUrl : item->headerUrl;
        if (!url)
            co_return std::nullopt;
        const UrlImageLoader loader = ref.read(urlImageLoaderProvider);
        QCoro::Task<QImage> decoding = loader(*url, tilePixels * showcaseCoverOversampling);
        QImage image = co_await std::move(decoding);
        // Discarded or replaced while decoding: the image is let go here.
        if (!ref.isCurrent() || image.isNull())
            co_return std::nullopt;
        co_return image;
    } catch (...) {
        // Said once per cover, with what went wrong: the collage draws a placeholder.
        logWarning(QStringLiteral("[showcase] no cover for app %1, drawn as a placeholder").arg(appId),
                   std::current_exception());
        co_return std::nullopt;
    }
}

const ShowcaseCoverFamily showcaseCoverImageProvider(loadShowcaseCoverImage);

} // namespace kestrovin
