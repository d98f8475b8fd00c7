/*
 * Builds soft alpha masks for glows around rounded rectangles, keeps them in one mutex-guarded
 * cache for the whole process, and paints them tinted. glowMask rounds radius and sigma to 1/64 px
 * to form a key, answers a cached mask when there is one, and otherwise draws the shape onto a
 * canvas padded by glowMargin and blurs it. paintGlow takes the mask for the rect's whole-pixel
 * size, keeps the colour only where the mask has alpha, and draws the result shifted up and left
 * by the margin.
 */
#include "engine/canvas/GlowMask.h"

#include "engine/canvas/GaussianBlur.h"

#include <QCache>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <tuple>

namespace kestrovin {

namespace {

struct GlowKey {
    int width;
    int height;
    qint64 radius; // in 1/64 px, so that nearby radii share nothing by accident
    qint64 sigma;

    friend bool operator==(const GlowKey& a, const GlowKey& b)
    {
        return std::tie(a.width, a.height, a.radius, a.sigma) == std::tie(b.width, b.height, b.radius, b.sigma);
    }
    friend size_t qHash(const GlowKey& key, size_t seed = 0)
    {
        return qHashMulti(seed, key.width, key.height, key.radius, key.sigma);
    }
};

// Masks by key, bounded in bytes.
struct GlowCache {
    QMutex mutex;
    // The cost of each entry is its byte size, so this bounds the masks to 8 MiB; QCache drops an
    // entry costing more than that at once, and such a mask is made again on every call.
    QCache<GlowKey, QImage> masks{8 * 1024 * 1024};
};

GlowCache& glowCache()
{
    // A function-local static, so it is built once even when the first calls come from several
    // threads.
    static GlowCache cache;
    return cache;
}

QImage makeMask(QSize size, qreal radius, qreal sigma)
{
    // For example, sigma 4 gives a margin of 12, so a 100 × 40 shape gets a 124 × 64 canvas and
    // its blur fades out inside it.
    const int margin = glowMargin(sigma);
    QImage shape(size.width() + 2 * margin, size.height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(margin, margin, size.width(), size.height()), radius, radius);
    }
    // The shape is opaque white, so after the blur only the alpha carries information.
    return gaussianBlur(shape, sigma).convertToFormat(QImage::Format_Alpha8);
}

} // namespace

int glowMargin(qreal sigma)
{
    return sigma > 0.0 ? int(std::ceil(3.0 * sigma)) : 0;
}

QImage glowMask(QSize size, qreal radius, qreal sigma)
{
    if (size.isEmpty())
        return {};
    // A radius of 8.3 becomes 531.
    const GlowKey key{size.width(), size.height(), qRound64(radius * 64.0), qRound64(sigma * 64.0)};
    GlowCache& cache = glowCache();
    {
        QMutexLocker lock(&cache.mutex);
        if (const QImage* mask = cache.masks.object(key))
            return *mask;
    }
    // Made outside the lock: two threads may both make one mask, and one copy wins.
    const QImage mask = makeMask(size, radius, sigma);
    QMutexLocker lock(&cache.mutex);
    // Checked again under the lock: another thread may have stored the same mask meanwhile, and
    // answering its copy lets callers share one image.
    if (const QImage* kept = cache.masks.object(key))
        return *kept;
    // The cost is at least 1, even for an image of 0 bytes.
    cache.masks.insert(key, new QImage(mask), qMax<qsizetype>(1, mask.sizeInBytes()));
    return mask;
}

void paintGlow(QPainter& painter, const QRectF& rect, qreal radius, qreal sigma, const QColor& color)
{
    // Rounds the rect to whole pixels, so 10.4 × 20.6 becomes 10 × 21.
    const QRect box = rect.toRect();
    const QImage mask = glowMask(box.size(), radius, sigma);
    // An empty box gives a null mask, so nothing is painted.
    if (mask.isNull() || color.alpha() == 0)
        return;
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(color);
    {
        QPainter tint(&tinted);
        // DestinationIn scales every premultiplied channel of the flat colour by the mask's alpha.
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tint.drawImage(0, 0, mask);
    }
    const int margin = glowMargin(sigma);
    painter.drawImage(box.topLeft() - QPoint(margin, margin), tinted);
}

} // namespace kestrovin
