#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace kestrovin {

// The corner radius of an achievement icon's square box.
inline constexpr qreal achievementIconRadius = 6;

// Fills the icon's rounded box.
void paintIconBox(QPainter& painter, const QRectF& box, const QColor& fill);

} // namespace kestrovin
