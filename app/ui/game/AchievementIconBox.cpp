/*
 * Paints the rounded icon box and what lies in it. For a decoded icon the locked look comes
 * through IconPicture; for anything else it comes from an offscreen layer filtered as a whole.
 */
#include "app/ui/game/AchievementIconBox.h"

#include "app/ui/game/IconPicture.h"
#include "app/ui/game/LockedIconFilter.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace kestrovin {

void paintIconBox(QPainter& painter, const QRectF& box, const QColor& fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, achievementIconRadius, achievementIconRadius);
    painter.restore();
}

void paintIconPicture(QPainter& painter, const QRectF& box, IconPicture& picture, const QColor& boxFill, bool locked)
{
    // A locked picture gets no box fill, so the row shows through its see-through parts.
    if (!locked)
        paintIconBox(painter, box, boxFill);
    picture.paint(painter, box, achievementIconRadius, locked);
}

void paintIconLayer(QPainter& painter, const QRectF& box, bool locked,
                    const std::function<void(QPainter& painter, const QRectF& box)>& paint)
{
    if (!locked) {
        paint(painter, box);
        return;
    }
    // A few dozen pixels, painted apart and filtered as a whole.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage layer(static_cast<int>(std::ceil(box.width() * ratio)), static_cast<int>(std::ceil(box.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    // A layer that cannot be allocated paints nothing.
    if (layer.isNull())
        return;
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter inner(&layer);
        paint(inner, QRectF(QPointF(0, 0), box.size()));
    }
    painter.drawImage(box.topLeft(), LockedIconFilter::apply(layer));
}

} // namespace kestrovin
