/*
 * Fills a rectangle with a colour and tiles a texture over it, first scaling the texture's alpha
 * when the opacity is not 1. GrainPainter bundles the colour, texture and opacity, and compares
 * them to tell whether a surface needs repainting.
 */
#include "app/ui/kit/GrainPainter.h"

#include "engine/canvas/AlphaScaledTexture.h"

#include <QPainter>

namespace kestrovin {

void paintGrainFill(QPainter& painter, const QRectF& rect, const QColor& color, const QImage& texture,
                    qreal textureOpacity)
{
    painter.fillRect(rect, color);
    if (texture.isNull())
        return;
    // At full opacity the texture is used as is, skipping the scaled copy.
    const QImage tile = textureOpacity == 1.0 ? texture : alphaScaledTexture(texture, textureOpacity);
    painter.save();
    // A brush origin of 0,0 anchors the tiles to the painter's origin rather than to the
    // rectangle, so neighbouring fills line up.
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
    // Images are compared by cache key, not pixel by pixel; null-ness is checked on its own as
    // well.
    return m_color != previous.m_color || m_texture.cacheKey() != previous.m_texture.cacheKey()
        || m_texture.isNull() != previous.m_texture.isNull() || m_textureOpacity != previous.m_textureOpacity;
}

} // namespace kestrovin
