#pragma once

#include <QRectF>

namespace kestrovin {

// The library grid's geometry for the width it is given. The left and right insets
// together take 64; columns are chosen on a 220 pitch (at most 12), 20 apart, rows 24
// apart; a tile is a 2:3 cover over a fixed text block.
struct LibraryGridLayout {
    static constexpr qreal columnPitch = 220;
    static constexpr int maxColumns = 12;
    static constexpr qreal columnGap = 20;
    static constexpr qreal rowGap = 24;
    static constexpr qreal sideInsets = 64;
    static constexpr qreal coverAspect = 1.5;
    static constexpr qreal libraryCardTextHeight = 72.55;
    static constexpr qreal topInset = 8;
    static constexpr qreal bottomInset = 32;

    int columns = 1;
    qreal tileWidth = 0;
    qreal tileHeight = 0;

    int rowCount(int tileCount) const;
    // The distance from one row's top to the next one's.
    qreal rowPitch() const { return tileHeight + rowGap; }
    qreal contentHeight(int tileCount) const;
    // The tile of `index` in content coordinates (y from the grid's top).
    QRectF tileRect(int index) const;
    // The rows that intersect [top, bottom) of the content, as [first, last]; last <
    // first when none.
    std::pair<int, int> rowsIn(qreal top, qreal bottom, int tileCount) const;
};

LibraryGridLayout libraryGridLayout(qreal width);

} // namespace kestrovin
