/*
 * Keeps a decoded icon and, made on first demand, its locked variant, and paints either one
 * cover-fitted inside a rounded clip.
 */
#include "app/ui/game/IconPicture.h"

#include "app/ui/game/LockedIconFilter.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrovin {

const QImage& IconPicture::shown(bool locked)
{
    if (!locked)
        return m_image;
    // The locked image is built on the first locked request and then cached. A null source leaves
    // it null, and paint skips null images.
    if (m_locked.isNull() && !m_image.isNull())
        m_locked = LockedIconFilter::apply(m_image);
    return m_locked;
}

void IconPicture::paint(QPainter& painter, const QRectF& box, qreal radius, bool locked)
{
    const QImage& image = shown(locked);
    if (image.isNull())
        return;
    // save and restore keep the clip and render hints from reaching the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    painter.setClipPath(clip);
    // Cover: the image's shorter side fills the box, the rest is cut evenly.
    const QSizeF source = image.size();
    // The larger ratio makes the image cover the box. A 64 by 32 image in a 48 by 48 box scales by
    // max(0.75, 1.5) = 1.5 to 96 by 48, and centring cuts 24 px from each side.
    const qreal scale = qMax(box.width() / source.width(), box.height() / source.height());
    const QSizeF shownSize = source * scale;
    const QRectF target(box.center().x() - shownSize.width() / 2, box.center().y() - shownSize.height() / 2,
                        shownSize.width(), shownSize.height());
    painter.drawImage(target, image);
    painter.restore();
}

} // namespace kestrovin
