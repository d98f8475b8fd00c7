#pragma once

#include <QRectF>

class QPainter;

namespace kestrovin {

struct AppPalette;
class ImagePainter;
struct ImageColors;

// The cover area of a card: the game's cover with rounded corners, scaled about its
// centre (1.04 while hovered), clipped to the area; the compact playing-now badge in
// the bottom left corner while the game runs.
struct LibraryCardCover {
    int appId = 0;
    bool hovered = false;
    qreal scale = 1.0;
    bool running = false;
    ImagePainter* cover = nullptr;

    void paint(QPainter& painter, const QRectF& rect, const AppPalette& palette) const;
};

// Where the compact playing-now badge goes on a cover whose bottom-left corner is
// `bottomLeft`. The shell's compact PlayingNowBadge draws here once it exists; until
// then a small accent pill marks the running game.
void paintCompactPlayingNowBadge(QPainter& painter, const QPointF& bottomLeft, const AppPalette& palette);

} // namespace kestrovin
