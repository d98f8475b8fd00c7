/*
 * Fills a rectangle with a flat colour, then tiles a grain texture over it with the texture's
 * alpha scaled by an opacity factor. alphaScaledTexture keeps up to eight scaled copies in one
 * shared cache guarded by a mutex, so repeated paints at the same opacity skip the per-pixel pass.
 * paintGrainFill uses that cache, and GrainPainter holds one colour, texture and opacity, paints
 * them and tells whether a new set differs from the previous one.
 */
#include "app/ui/shell/GrainPainter.h"

#include <QCache>
#include <QMutex>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovin {

namespace {

QImage scaleAlpha(const QImage& texture, qreal factor)
{
    QImage scaled = texture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < scaled.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(scaled.scanLine(y));
        for (int x = 0; x < scaled.width(); ++x) {
            const QRgb pixel = line[x];
            // Alpha is multiplied, rounded and clamped to 0..255, so a factor above 1 cannot
            // overflow: alpha 200 at 1.5 gives 300, stored as 255.
            const int alpha = std::clamp(int(std::lround(qAlpha(pixel) * factor)), 0, 255);
            line[x] = qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), alpha);
        }
    }
    return scaled;
}

} // namespace

QImage alphaScaledTexture(const QImage& texture, qreal factor)
{
    if (texture.isNull() || factor == 1.0)
        return texture;
    // Keyed by the image's identity: a texture replaced by a newer decode gets its own entry.
    static QMutex mutex;
    static QCache<QPair<qint64, qint64>, QImage> cache(8);
    // The factor is keyed in thousandths, so 0.35 and 0.3501 both round to 350 and share an entry.
    const QPair<qint64, qint64> key(texture.cacheKey(), qint64(std::llround(factor * 1000)));
    QMutexLocker lock(&mutex);
    if (const QImage* hit = cache.object(key))
        return *hit;
    const QImage scaled = scaleAlpha(texture, factor);
    // The cache owns the heap copy it is given; the caller gets its own value.
    cache.insert(key, new QImage(scaled));
    return scaled;
}

void paintGrainFill(QPainter& painter, const QRectF& rect, const QColor& color, const QImage& texture,
                    qreal textureOpacity)
{
    painter.fillRect(rect, color);
    if (texture.isNull())
        return;
    const QImage tile = textureOpacity == 1.0 ? texture : alphaScaledTexture(texture, textureOpacity);
    painter.save();
    // Anchoring the brush at the painter's origin rather than the rect's corner keeps the tiles of
    // neighbouring fills in line.
    painter.setBrushOrigin(0, 0);
    painter.fillRect(rect, QBrush(tile));
    painter.restore();
}

GrainPainter::GrainPainter(QColor color, QImage texture, qreal textureOpacity)
    : m_color(std::move(color))
    , m_texture(std::move(texture))
    , m_textureOpacity(textureOpacity)
{
}

void GrainPainter::paint(QPainter& painter, const QRectF& rect) const
{
    paintGrainFill(painter, rect, m_color, m_texture, m_textureOpacity);
}

bool GrainPainter::shouldRepaint(const GrainPainter& previous) const
{
    // Textures are compared by identity and null-ness, never pixel by pixel.
    return m_color != previous.m_color || m_texture.cacheKey() != previous.m_texture.cacheKey()
        || m_texture.isNull() != previous.m_texture.isNull() || m_textureOpacity != previous.m_textureOpacity;
}

} // namespace kestrovin
