/*
 * Works out, for one width, the column count, the tile size, where each tile sits and which rows a
 * vertical span touches.
 */
#include "app/ui/library/LibraryGridLayout.h"

#include <QtMath>

#include <algorithm>

namespace kestrovin {

LibraryGridLayout libraryGridLayout(qreal width)
{
    LibraryGridLayout layout;
    const qreal inner = width - LibraryGridLayout::sideInsets;
    // Each column takes one pitch, and the last one has no gap after it, hence the added gap. For
    // example, width 1000 gives inner 936, and (936 + 20) / 220 = 4.35 rounds up to 5 columns,
    // within the clamp of 1 to 12.
    const int columns = int(qCeil((inner + LibraryGridLayout::columnGap) / LibraryGridLayout::columnPitch));
    layout.columns = std::clamp(columns, 1, LibraryGridLayout::maxColumns);
    // With 5 columns the width is (936 - 4 * 20) / 5 = 171.2, and the height is 171.2 * 1.5 +
    // 72.55 = 329.35. The max keeps a very narrow width from giving a negative size.
    layout.tileWidth = std::max<qreal>(0, (inner - (layout.columns - 1) * LibraryGridLayout::columnGap) / layout.columns);
    layout.tileHeight = layout.tileWidth * LibraryGridLayout::coverAspect + LibraryGridLayout::libraryCardTextHeight;
    return layout;
}

int LibraryGridLayout::rowCount(int tileCount) const
{
    // Ceiling division, so 7 tiles in 5 columns make 2 rows.
    return tileCount <= 0 ? 0 : (tileCount + columns - 1) / columns;
}

qreal LibraryGridLayout::contentHeight(int tileCount) const
{
    const int rows = rowCount(tileCount);
    if (rows == 0)
        return 0;
    // Gaps lie only between rows, so there is one fewer gap than rows.
    return topInset + rows * tileHeight + (rows - 1) * rowGap + bottomInset;
}

QRectF LibraryGridLayout::tileRect(int index) const
{
    const int row = index / columns;
    const int column = index % columns;
    return QRectF(sideInsets / 2 + column * (tileWidth + columnGap), topInset + row * rowPitch(), tileWidth,
                  tileHeight);
}

std::pair<int, int> LibraryGridLayout::rowsIn(qreal top, qreal bottom, int tileCount) const
{
    const int rows = rowCount(tileCount);
    // An empty grid or an empty span gives [0, -1], which callers read as no rows.
    if (rows == 0 || bottom <= top)
        return {0, -1};
    const qreal pitch = rowPitch();
    // The first row is the first whose bottom passes top, and the last is the last whose top comes
    // before bottom. With a pitch of 353.35, top 400 gives floor(62.65 / 353.35) + 1 = 1, and
    // bottom 800 gives ceil(792 / 353.35) - 1 = 2.
    const int first = std::max(0, int(qFloor((top - topInset - tileHeight) / pitch)) + 1);
    const int last = std::min(rows - 1, int(qCeil((bottom - topInset) / pitch)) - 1);
    return {first, last};
}

} // namespace kestrovin
