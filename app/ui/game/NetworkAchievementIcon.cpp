/*
 * A fixed-size icon widget for an achievement fetched over the network. The constructor starts a
 * coroutine load and hands the resolver's slot back. Until an image arrives, or when loading
 * fails, the widget paints a placeholder; after that it paints the picture in its locked or
 * unlocked look. setLocked only repaints.
 */
#include "app/ui/game/NetworkAchievementIcon.h"

#include "app/ui/game/AchievementIconBox.h"
#include "app/ui/game/AchievementIconPlaceholder.h"
#include "app/ui/game/AchievementIconResolver.h"
#include "app/ui/game/AchievementIconSource.h"
#include "app/ui/kit/AppTheme.h"

#include <QPainter>

#include <cmath>

namespace kestrovin {

NetworkAchievementIcon::NetworkAchievementIcon(std::shared_ptr<AchievementIconResolver> resolver,
                                               AchievementImageLoad load, int side, bool locked, QWidget* parent)
    : QWidget(parent)
    , m_locked(locked)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followTheme(this);
    // The image is requested in device pixels, rounded up. A 32 px side at ratio 1.5 asks for 48,
    // and 33 px at 1.25 asks for 42.
    const int pixels = static_cast<int>(std::ceil(side * devicePixelRatioF()));
    // With no loader the icon is marked failed at once and keeps its placeholder.
    if (load)
        NetworkAchievementIcon::load(this, std::move(load), achievementIconUrl(resolver->appId(), resolver->iconName()),
                                     QSize(pixels, pixels));
    else
        m_failed = true;
    // Built, with the placeholder for now: the next icon may start.
    resolver->release();
}

// The coroutine may resume after the widget is destroyed, so it reaches members only through this
// QPointer.
QCoro::Task<> NetworkAchievementIcon::load(QPointer<NetworkAchievementIcon> self, AchievementImageLoad load, QUrl url,
                                           QSize size)
{
    QImage image;
    try {
        image = co_await load(std::move(url), size);
    } catch (...) {
        image = QImage();
    }
    // If the widget was destroyed while the load was awaited, there is nothing left to update.
    if (!self)
        co_return;
    if (image.isNull())
        self->m_failed = true;
    else
        self->m_picture = IconPicture(std::move(image));
    self->update();
}

void NetworkAchievementIcon::setLocked(bool locked)
{
    // An unchanged lock state needs no repaint.
    if (locked == m_locked)
        return;
    m_locked = locked;
    update();
}

void NetworkAchievementIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF box(rect());
    // A null picture covers both a load still running and a failed one; either way the placeholder
    // is painted.
    if (m_picture.isNull()) {
        AchievementIconPlaceholder::paintPlaceholder(painter, box, this, m_locked);
        return;
    }
    paintIconPicture(painter, box, m_picture, paletteOf(this).surfaceMuted, m_locked);
}

} // namespace kestrovin
