/*
 * Lays out a collage canvas: collageGeometry scales margins and sizes from the canvas,
 * chooseCollageGrid picks columns and rows, and collageTileRects uses both to place 2:3 tiles
 * centred in equal cells.
 */
#include "app/ui/showcase/CollageLayout.h"

#include <algorithm>
#include <cmath>

namespace kestrovin {

CollageGrid chooseCollageGrid(int count, qreal contentWidth, qreal availableHeight)
{
    // With count ≤ 0 the loop never runs and {1, 1} comes back.
    CollageGrid best{1, std::max(count, 1)};
    qreal bestWidth = 0;
    for (int columns = 1; columns <= count; ++columns) {
        const int rows = (count + columns - 1) / columns;
        // E.g. 5 tiles, 1000 wide, 600 high: 3 columns × 2 rows give min(333, 200) = 200; 4 and 5
        // columns tie at 200, so 3 stays.
        const qreal width = std::min(contentWidth / columns, availableHeight / rows * 2.0 / 3.0);
        // Strictly wider only: a tie keeps the fewer columns. Widths are compared with a
        // hair of slack, since o ÷ c and (A ÷ rows) × 2/3 can land a rounding apart.
        if (width > bestWidth + 1e-9) {
            best = {columns, rows};
            bestWidth = width;
        }
    }
    return best;
}

CollageGeometry collageGeometry(QSizeF canvas)
{
    const qreal w = canvas.width();
    const qreal h = canvas.height();
    CollageGeometry geometry;
    geometry.margin = 0.03 * w;
    geometry.contentWidth = w - 2 * geometry.margin;
    geometry.titleTop = 0.055 * h;
    geometry.titleSize = 0.052 * h;
    geometry.subtitleSize = 0.018 * h;
    geometry.dividerHeight = std::max(0.0012 * h, 1.0);
    geometry.gap = 0.011 * w;
    return geometry;
}

QList<QRectF> collageTileRects(int count, QSizeF canvas, qreal gridTop)
{
    QList<QRectF> rects;
    if (count <= 0)
        return rects;
    const CollageGeometry geometry = collageGeometry(canvas);
    const qreal l = geometry.margin;
    const qreal o = geometry.contentWidth;
    const qreal available = canvas.height() - gridTop - l;
    const CollageGrid grid = chooseCollageGrid(count, o, available);
    const qreal cw = o / grid.columns;
    const qreal ch = available / grid.rows;
    qreal tw = cw - geometry.gap;
    qreal th = tw * 1.5;
    // Tiles are width-bound first; when 1.5 × width overflows the cell height less the gap, height
    // binds and width follows.
    if (th > ch - geometry.gap) {
        th = ch - geometry.gap;
        tw = th * 2.0 / 3.0;
    }
    const int fullRows = count / grid.columns;
    for (int i = 0; i < count; ++i) {
        const int col = i % grid.columns;
        const int row = i / grid.columns;
        // Only the last row can be short; with 5 tiles in 3 columns it holds 2 and shifts right by
        // half a cell.
        const int inRow = row == fullRows ? count - grid.columns * row : grid.columns;
        const qreal cellLeft = l + (grid.columns - inRow) * cw / 2 + col * cw;
        const qreal cellTop = gridTop + row * ch;
        rects.append(QRectF(cellLeft + (cw - tw) / 2, cellTop + (ch - th) / 2, tw, th));
    }
    return rects;
}

} // namespace kestrovin
