/*
 * Shows one achievement icon as a box that either hosts a child widget or paints itself. While
 * active it holds an AchievementIconResolver, and each statusChanged rebuilds the box. Resolving
 * or waiting paints the empty box, placeholder adds a placeholder child, and network adds a
 * NetworkAchievementIcon child. Local decodes the file through loadLocal and paints the picture
 * directly. m_generation rises with each resolver made or disposed, so a decode that finishes for
 * an older resolver is dropped.
 */
#include "app/ui/game/AchievementIcon.h"

#include "app/ui/game/AchievementIconBox.h"
#include "app/ui/game/AchievementIconPlaceholder.h"
#include "app/ui/game/AchievementIconSource.h"
#include "app/ui/game/IconLoadLimiter.h"
#include "app/ui/game/NetworkAchievementIcon.h"
#include "app/ui/kit/AppTheme.h"
#include "engine/state/Container.h"

#include <QPainter>

#include <cmath>

namespace kestrovin {

AchievementIcon::AchievementIcon(Container& container, qint64 appId, std::optional<QString> iconName, bool unlocked,
                                 QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_appId(appId)
    , m_iconName(std::move(iconName))
    , m_unlocked(unlocked)
{
    setFixedSize(defaultSide, defaultSide);
    followTheme(this);
}

AchievementIcon::~AchievementIcon()
{
    disposeResolver();
}

void AchievementIcon::setConfiguration(qint64 appId, std::optional<QString> iconName, bool unlocked)
{
    // Compared before the assignments below overwrite the old values.
    const bool source = appId != m_appId || iconName != m_iconName;
    m_appId = appId;
    m_iconName = std::move(iconName);
    if (unlocked != m_unlocked) {
        m_unlocked = unlocked;
        // The lock goes to whichever child exists; with no child, the repaint below picks up the
        // new state.
        if (auto* network = qobject_cast<NetworkAchievementIcon*>(m_child))
            network->setLocked(!unlocked);
        if (auto* placeholder = qobject_cast<AchievementIconPlaceholder*>(m_child))
            placeholder->setLocked(!unlocked);
        update();
    }
    // An inactive icon only stores the new values, and the next setActive(true) builds its
    // resolver from them.
    if (source && m_active) {
        disposeResolver();
        makeResolver();
    }
}

void AchievementIcon::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        makeResolver();
    else
        disposeResolver();
}

std::optional<AchievementIconStatus> AchievementIcon::status() const
{
    if (!m_resolver)
        return std::nullopt;
    return m_resolver->status();
}

void AchievementIcon::makeResolver()
{
    // Raised before the new resolver exists, so a decode still running for the old one fails the
    // generation check in loadLocal.
    ++m_generation;
    m_resolver = AchievementIconResolver::create(m_appId, m_iconName, m_container->read(achievementIconLookupProvider),
                                                 iconLoadLimiter);
    connect(m_resolver.get(), &AchievementIconResolver::statusChanged, this, &AchievementIcon::rebuild);
    // Rebuilt once now, so a status the resolver already holds is shown without waiting for a
    // signal.
    rebuild();
}

void AchievementIcon::disposeResolver()
{
    ++m_generation;
    if (m_resolver) {
        // dispose gives back a held limiter slot and disconnects the resolver's listeners before
        // the pointer is dropped.
        m_resolver->dispose();
        m_resolver.reset();
    }
    clearChild();
    m_localPicture = IconPicture();
    m_localPending = false;
    update();
}

void AchievementIcon::clearChild()
{
    if (m_child) {
        m_child->hide();
        // Hidden at once so it stops covering the box; the event loop deletes the widget later.
        m_child->deleteLater();
        m_child = nullptr;
    }
}

void AchievementIcon::rebuild()
{
    clearChild();
    m_localPicture = IconPicture();
    m_localPending = false;
    if (m_resolver) {
        switch (m_resolver->status()) {
        case AchievementIconStatus::resolving:
        case AchievementIconStatus::waiting:
            break;
        case AchievementIconStatus::placeholder:
            m_child = new AchievementIconPlaceholder(width(), !m_unlocked, this);
            m_child->show();
            break;
        case AchievementIconStatus::local:
            // A local status without a file path falls back to the network icon.
            if (m_resolver->file()) {
                m_localPending = true;
                // Decoded at device pixels: a side of 34 at ratio 1.5 asks for 51 by 51.
                const int pixels = static_cast<int>(std::ceil(width() * devicePixelRatioF()));
                loadLocal(this, m_container->read(achievementImageLoadProvider), QUrl::fromLocalFile(*m_resolver->file()),
                          QSize(pixels, pixels), m_generation);
            } else {
                showNetworkIcon();
            }
            break;
        case AchievementIconStatus::network:
            showNetworkIcon();
            break;
        }
    }
    update();
}

void AchievementIcon::showNetworkIcon()
{
    m_child = new NetworkAchievementIcon(m_resolver, m_container->read(achievementImageLoadProvider), width(),
                                         !m_unlocked, this);
    m_child->show();
}

QCoro::Task<> AchievementIcon::loadLocal(QPointer<AchievementIcon> self, AchievementImageLoad load, QUrl url, QSize size,
                                         quint64 generation)
{
    QImage image;
    if (load) {
        try {
            image = co_await load(std::move(url), size);
        } catch (...) {
            image = QImage();
        }
    }
    // The widget may be gone, or its resolver replaced or disposed while the decode ran; then the
    // result is dropped.
    if (!self || self->m_generation != generation || !self->m_resolver)
        co_return;
    self->m_localPending = false;
    if (image.isNull()) {
        // A cached file that does not decode: the image server's copy instead.
        self->showNetworkIcon();
    } else {
        self->m_localPicture = IconPicture(std::move(image));
    }
    self->update();
}

void AchievementIcon::paintEvent(QPaintEvent*)
{
    // A child covers the whole box and paints itself.
    if (m_child)
        return;
    QPainter painter(this);
    const QRectF box(rect());
    const bool locked = !m_unlocked;
    if (m_localPicture.isNull()) {
        // The empty box while the icon is looked for or waits for the network.
        const QColor fill = paletteOf(this).surfaceMuted;
        paintIconLayer(painter, box, locked, [&fill](QPainter& inner, const QRectF& area) { paintIconBox(inner, area, fill); });
        return;
    }
    paintIconPicture(painter, box, m_localPicture, paletteOf(this).surfaceMuted, locked);
}

} // namespace kestrovin
