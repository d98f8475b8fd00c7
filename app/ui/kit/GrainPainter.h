#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

namespace kestrovin {

// Fills a rectangle with a colour and, over it, a grain texture tiled from the
// painter's origin at one texel per logical pixel. When `textureOpacity` is not 1 the
// texture's alpha is multiplied by it (red, green and blue kept; clamped at opaque).
// A null texture paints the plain colour.
void paintGrainFill(QPainter& painter, const QRectF& rect, const QColor& color, const QImage& texture,
                    qreal textureOpacity);

// What a textured surface paints: the colour, the texture (null until decoded) and
// the texture's opacity.
class GrainPainter {
public:
    GrainPainter() = default;
    GrainPainter(QColor color, QImage texture, qreal textureOpacity);

    const QColor& color() const { return m_color; }
    const QImage& texture() const { return m_texture; }
    qreal textureOpacity() const { return m_textureOpacity; }

    void paint(QPainter& painter, const QRectF& rect) const;
    // Repaint only when the colour, the texture or the opacity changed.
    bool shouldRepaint(const GrainPainter& previous) const;

private:
    QColor m_color;
    QImage m_texture;
    qreal m_textureOpacity = 1.0;
};

} // namespace kestrovin
