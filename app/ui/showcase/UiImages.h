#pragma once

#include "app/ui/showcase/ShowcaseCoverFamily.h"
#include "engine/state/ValueProvider.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace kestrovin {

class ImageCache;

// Where a picture's image comes from: a local file, a downloaded image (kept in the
// image cache's disk cache) or one of the program's assets, always at scale 1. With
// `coverPixels`, the image is decoded just large enough to cover a box of that many
// device pixels (never grown), for a picture that draws it cover-fitted into that box;
// without, at its own size.
struct UiImageSource {
    UiImageSource() = default;
    UiImageSource(QUrl url, QSize coverPixels = {})
        : url(std::move(url))
        , coverPixels(coverPixels)
    {
    }

    QUrl url;
    QSize coverPixels;
    friend bool operator==(const UiImageSource&, const UiImageSource&) = default;
};

// Decodes a source into an image the caller holds; throws what the load threw.
using UiImageLoader = std::function<QCoro::Task<QImage>(UiImageSource)>;
// The same from a URL, decoded to cover `coverPixels` (an empty size: its own size).
using UrlImageLoader = std::function<QCoro::Task<QImage>(QString url, QSize coverPixels)>;
// The grain texture of a brightness (true: dark), or none when it fails.
using GrainTextureLoader = std::function<QCoro::Task<std::optional<QImage>>(bool)>;

// A file source for `localFileForUrl`'s files, else a downloaded image.
UiImageSource imageProviderForUrl(const QString& url);
std::optional<UiImageSource> imageProviderForOptionalUrl(const std::optional<QString>& url);
UiImageSource imageProviderForFile(const QString& path);

// Decodes the source through the image cache, at the image's own size or just covering
// its `coverPixels`. The answer is a handle the caller owns; the cache keeps its own. A
// load error fails the answer.
QCoro::Task<QImage> resolveUiImage(QFuture<std::shared_ptr<ImageCache>> cache, UiImageSource source);

// The grain asset of a brightness through the loader; none on any failure.
QCoro::Task<std::optional<QImage>> loadGrainTexture(UiImageLoader loader, bool dark);

extern const ValueProvider<UiImageLoader> imageLoaderProvider;
extern const ValueProvider<UrlImageLoader> urlImageLoaderProvider;
extern const ValueProvider<GrainTextureLoader> grainTextureLoaderProvider;

// The decoded cover of one game (its store capsule, else its header), or none, held at
// about twice the size of a collage tile of `tilePixels` device pixels (see
// UiImages.cpp), so that a collage of many games holds a few times its tiles' pixels
// rather than the covers' own. Kept only while someone listens: the image goes with the
// last listener.
extern const ShowcaseCoverFamily showcaseCoverImageProvider;
QCoro::Task<std::optional<QImage>> loadShowcaseCoverImage(Ref ref, int appId, QSize tilePixels);

} // namespace kestrovin
