/*
 * Builds an alpha-scaled copy of a texture once per image and factor, and shares it from one
 * process-wide cache that is bounded in bytes and guarded by a mutex.
 */
#include "engine/canvas/AlphaScaledTexture.h"

#include <QCache>
#include <QMutex>

#include <algorithm>
#include <cmath>

namespace kestrovin {

namespace {

struct TextureCache {
    QMutex mutex;
    // Keyed by the image's cache key and the factor; bounded in bytes.
    QCache<std::pair<qint64, qint64>, QImage> copies{32 * 1024 * 1024};
};

TextureCache& textureCache()
{
    static TextureCache cache;
    return cache;
}

QImage scaleAlpha(const QImage& texture, qreal factor)
{
    QImage image = texture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = std::clamp(int(std::lround(qAlpha(line[x]) * factor)), 0, 255);
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
        }
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QImage alphaScaledTexture(const QImage& texture, qreal factor)
{
    if (texture.isNull() || factor == 1.0)
        return texture;
    // The factor is rounded to steps of 1/4096, so 0.5 keys as 2048 and factors closer than one
    // step share a copy.
    const std::pair<qint64, qint64> key{texture.cacheKey(), qRound64(factor * 4096.0)};
    TextureCache& cache = textureCache();
    {
        QMutexLocker lock(&cache.mutex);
        if (const QImage* copy = cache.copies.object(key))
            return *copy;
    }
    // Scaling runs outside the lock; a thread that loses the race to insert answers the copy
    // cached first.
    const QImage scaled = scaleAlpha(texture, factor);
    QMutexLocker lock(&cache.mutex);
    if (const QImage* copy = cache.copies.object(key))
        return *copy;
    // Each copy costs its byte size, at least 1, against the 32 MiB bound.
    cache.copies.insert(key, new QImage(scaled), std::max<qsizetype>(1, scaled.sizeInBytes()));
    return scaled;
}

} // namespace kestrovin
