#include "app/ui/library/LibraryCardCover.h"

#include "app/ui/library/GameImageView.h"
#include "app/ui/library/ImagePainter.h"
#include "app/ui/library/LibraryCard.h"
#include "app/ui/shell/AppPalette.h"
#include "app/ui/shell/Icons.h"
#include "app/ui/shell/TypeScale.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrovin {

void LibraryCardCover::paint(QPainter& painter, const QRectF& rect, const AppPalette& palette) const
{
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    const QSizeF scaled = rect.size() * scale;
    const QRectF drawn(rect.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    const qreal radius = LibraryCard::cornerRadius * scale;
    QPainterPath rounded;
    rounded.addRoundedRect(drawn, radius, radius);
    painter.setClipPath(rounded, Qt::IntersectClip);
    if (cover)
        cover->paint(painter, drawn, ImageColors{palette.surfaceMuted, palette.textMuted});
    else
        painter.fillRect(drawn, palette.surfaceMuted);
    painter.restore();
    if (running)
        paintCompactPlayingNowBadge(painter, rect.bottomLeft() + QPointF(8, -8), palette);
}

void paintCompactPlayingNowBadge(QPainter& painter, const QPointF& bottomLeft, const AppPalette& palette)
{
    const QRectF pill(bottomLeft - QPointF(0, 22), QSizeF(22, 22));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.accent);
    painter.drawRoundedRect(pill, 11, 11);
    paintIcon(painter, IconRole::playing, pill.adjusted(5, 5, -5, -5), palette.onAccent);
    painter.restore();
}

} // namespace kestrovin
