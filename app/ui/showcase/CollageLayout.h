#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

namespace kestrovin {

struct CollageGrid {
    int columns = 1;
    int rows = 1;
    friend bool operator==(const CollageGrid&, const CollageGrid&) = default;
};

// The columns and rows that give n 2:3 tiles the largest width in a grid area
// `contentWidth` wide and `availableHeight` high; ties keep the fewer columns.
CollageGrid chooseCollageGrid(int count, qreal contentWidth, qreal availableHeight);

// Where the collage's parts sit on a canvas of `canvas` pixels; every length is a
// fraction of the width or the height, except the divider's one-pixel minimum.
struct CollageGeometry {
    qreal margin = 0;       // l
    qreal contentWidth = 0; // o
    qreal titleTop = 0;     // y0
    qreal titleSize = 0;    // s1
    qreal subtitleSize = 0; // s2
    qreal dividerHeight = 0;
    qreal gap = 0;
};
CollageGeometry collageGeometry(QSizeF canvas);

// The tile rectangles, in list order, for n tiles in a grid area whose top is
// `gridTop`: every row but an incomplete last one starts at the margin; that one is centred.
QList<QRectF> collageTileRects(int count, QSizeF canvas, qreal gridTop);

} // namespace kestrovin
