/*
 * Paints a card's cover area. paintCover draws the cover rounded, scaled about its centre and
 * clipped to the area, or, with no cover painter, fills the rounded box. paintBadge adds the
 * pulsing badge while the game runs. renderCover draws the scale-1, settled cover into an image
 * the card can blit, and keeps one cached image for every card that has no cover yet.
 */
#include "app/ui/library/LibraryCardCover.h"

#include "app/ui/library/ImagePainter.h"
#include "app/ui/library/LibraryCard.h"
#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/PlayingNowBadge.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrovin {

namespace {

constexpr qreal badgeInset = 10;

} // namespace

void LibraryCardCover::paint(QPainter& painter, const QRectF& rect, const AppPalette& palette) const
{
    paintCover(painter, rect, palette);
    paintBadge(painter, rect, palette);
}

void LibraryCardCover::paintCover(QPainter& painter, const QRectF& rect, const AppPalette& palette) const
{
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    // Worked: a 200×300 area at 1.04 draws 208×312, centred, so 4 px spill over each side and the
    // clip rect at the start cuts them off; the corner radius grows by the same factor.
    const QSizeF scaled = rect.size() * scale;
    const QRectF drawn(rect.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    const qreal radius = LibraryCard::cornerRadius * scale;
    QPainterPath rounded;
    rounded.addRoundedRect(drawn, radius, radius);
    if (!cover) {
        // The empty box is the rounded shape itself: filled, it needs no clip mask,
        // which costs far more to build than the fill.
        painter.fillPath(rounded, palette.surfaceMuted);
        painter.restore();
        return;
    }
    painter.setClipPath(rounded, Qt::IntersectClip);
    const ImageColors colors{palette.surfaceMuted, palette.textMuted};
    // settled asks the painter for its end state, so a cached render never captures a fade
    // mid-way.
    if (settled)
        cover->paintSettled(painter, drawn, colors);
    else
        cover->paint(painter, drawn, colors);
    painter.restore();
}

void LibraryCardCover::paintBadge(QPainter& painter, const QRectF& rect, const AppPalette& palette) const
{
    if (running)
        PlayingNowBadge::paintCompact(painter, badgeRect(rect), pulse, palette);
}

QImage LibraryCardCover::renderCover(const QRectF& rect, qreal devicePixelRatio, const AppPalette& palette) const
{
    // Each side is at least one pixel, so an empty area still yields a valid image.
    const QSize pixels(std::max(1, int(std::ceil(rect.width() * devicePixelRatio))),
                       std::max(1, int(std::ceil(rect.height() * devicePixelRatio))));
    // Every card without a cover yet shows the same empty box: the cards of a keystroke
    // share one drawing of it rather than each drawing its own.
    static QImage emptyBox;
    static QColor emptyBoxGround;
    const bool empty = cover == nullptr;
    if (empty && emptyBox.size() == pixels && emptyBox.devicePixelRatio() == devicePixelRatio
        && emptyBoxGround == palette.surfaceMuted)
        return emptyBox;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The copy is rendered at scale 1 and settled, so the image matches the resting card whatever
    // the hover state.
    LibraryCardCover flat = *this;
    flat.scale = 1.0;
    flat.settled = true;
    flat.paintCover(painter, QRectF(QPointF(0, 0), rect.size()), palette);
    painter.end();
    if (empty) {
        emptyBox = image;
        emptyBoxGround = palette.surfaceMuted;
    }
    return image;
}

QRectF LibraryCardCover::badgeRect(const QRectF& rect)
{
    const qreal side = PlayingNowBadge::compactSide;
    // The badge sits 10 px in from the left and bottom edges of the cover area.
    return QRectF(rect.left() + badgeInset, rect.bottom() - badgeInset - side, side, side);
}

} // namespace kestrovin
