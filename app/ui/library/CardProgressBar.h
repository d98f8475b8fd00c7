#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace kestrovin {

struct AppPalette;

// A thin full-width bar: a track in the border colour, filled from the left by the
// ratio (held to 0..1) in the bar's colour.
struct CardProgressBar {
    static constexpr qreal height = 3;

    qreal ratio = 0;
    QColor color;

    void paint(QPainter& painter, const QRectF& rect, const AppPalette& palette) const;
};

} // namespace kestrovin
