#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

namespace kestrovin {

struct AppPalette;
class ImagePainter;
struct ImageColors;

// The cover area of a card: the game's cover with rounded corners, scaled about its
// centre (1.04 while hovered), clipped to the area; the compact PlayingNowBadge in the
// bottom left corner while the game runs.
struct LibraryCardCover {
    int appId = 0;
    bool hovered = false;
    qreal scale = 1.0;
    bool running = false;
    ImagePainter* cover = nullptr;
    // The pulse of the badge now.
    qreal pulse = 0;
    // Paint the cover as it shows once its fade has ended.
    bool settled = false;

    void paint(QPainter& painter, const QRectF& rect, const AppPalette& palette) const;
    // The rounded cover alone, clipped to `rect`.
    void paintCover(QPainter& painter, const QRectF& rect, const AppPalette& palette) const;
    // The badge alone (nothing unless `running`).
    void paintBadge(QPainter& painter, const QRectF& rect, const AppPalette& palette) const;
    // The rounded cover at scale 1, settled, rendered once into an image of the area's
    // device pixels; a card draws it instead of clipping and scaling the cover every
    // frame. Without a cover: the rounded loading box.
    QImage renderCover(const QRectF& rect, qreal devicePixelRatio, const AppPalette& palette) const;

    // Where the badge's disc sits in a cover area.
    static QRectF badgeRect(const QRectF& rect);
};

} // namespace kestrovin
