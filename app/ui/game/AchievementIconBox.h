#pragma once

#include <QColor>
#include <QRectF>

#include <functional>

class QPainter;

namespace kestrovin {

// The corner radius of an achievement icon's square box.
inline constexpr qreal achievementIconRadius = 6;

// Fills the icon's rounded box.
void paintIconBox(QPainter& painter, const QRectF& box, const QColor& fill);

class IconPicture;

// A decoded icon in its box. An unlocked one lies on the box's fill; a locked one is
// see-through in the locked look, and the row shows through it, not the box.
void paintIconPicture(QPainter& painter, const QRectF& box, IconPicture& picture, const QColor& boxFill, bool locked);

// Paints what `paint` draws in `box`, for a locked row through the locked look as one
// layer (grey at its luminance, then 65 % opacity), so that the row shows through the
// box and its glyph alike.
void paintIconLayer(QPainter& painter, const QRectF& box, bool locked,
                    const std::function<void(QPainter& painter, const QRectF& box)>& paint);

} // namespace kestrovin
