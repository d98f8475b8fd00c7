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
    const QSizeF scaled = rect.size() * scale;
    const QRectF drawn(rect.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    const qreal radius = LibraryCard::cornerRadius * scale;
    QPainterPath rounded;
    rounded.addRoundedRect(drawn, radius, radius);
    painter.setClipPath(rounded, Qt::IntersectClip);
    const ImageColors colors{palette.surfaceMuted, palette.textMuted};
    if (cover && settled)
        cover->paintSettled(painter, drawn, colors);
    else if (cover)
        cover->paint(painter, drawn, colors);
    else
        painter.fillRect(drawn, palette.surfaceMuted);
    painter.restore();
}

void LibraryCardCover::paintBadge(QPainter& painter, const QRectF& rect, const AppPalette& palette) const
{
    if (running)
        PlayingNowBadge::paintCompact(painter, badgeRect(rect), pulse, palette);
}

QImage LibraryCardCover::renderCover(const QRectF& rect, qreal devicePixelRatio, const AppPalette& palette) const
{
    const QSize pixels(std::max(1, int(std::ceil(rect.width() * devicePixelRatio))),
                       std::max(1, int(std::ceil(rect.height() * devicePixelRatio))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    LibraryCardCover flat = *this;
    flat.scale = 1.0;
    flat.settled = true;
    flat.paintCover(painter, QRectF(QPointF(0, 0), rect.size()), palette);
    return image;
}

QRectF LibraryCardCover::badgeRect(const QRectF& rect)
{
    const qreal side = PlayingNowBadge::compactSide;
    return QRectF(rect.left() + badgeInset, rect.bottom() - badgeInset - side, side, side);
}

} // namespace kestrovin
