/*
 * One sidebar entry that paints its icon and label from two animated values between 0 and 1, one
 * for being active and one for hover, and blends its fills and colours from them. setLocation
 * decides activeness with isActiveEntry and starts the active animation; enter and leave drive the
 * hover one. A left press followed by a left release inside the widget calls the tap callback.
 */
#include "app/ui/shell/SidebarNavItem.h"

#include "app/ui/kit/AnimationController.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TypeScale.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace kestrovin {

namespace {

using namespace std::chrono_literals;

constexpr int navIconSide = 18;
constexpr int paddingLeft = 16;
constexpr int navGap = 12;

// Channel-by-channel linear blend, alpha included: t at 0 gives from, at 1 gives to, at 0.5 the
// midpoint.
QColor mix(const QColor& from, const QColor& to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

QColor withAlpha(QColor color, qreal alpha)
{
    // Multiplies the existing alpha, so a half-transparent colour at 0.5 ends a quarter opaque.
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

} // namespace

bool isActiveEntry(const QString& location, AppRoute route)
{
    const QString path = pathOf(route);
    if (location == path)
        return true;
    // A prefix match: a route at "/a" is also active at "/a/b". "/" is excluded because every
    // location starts with it.
    return path != QLatin1String("/") && location.startsWith(path);
}

SidebarNavItem::SidebarNavItem(IconRole icon, const QString& label, AppRoute route, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_label(label)
    , m_route(route)
    , m_activeLook(new AnimationController(150ms, this))
    , m_hoverLook(new AnimationController(150ms, this))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(label);
    connect(m_activeLook, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_hoverLook, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    followTheme(this);
}

void SidebarNavItem::setLocation(const QString& location)
{
    const bool active = isActiveEntry(location, m_route);
    // An unchanged state returns early, so handing the same location again does not restart the
    // animation.
    if (active == m_active)
        return;
    m_active = active;
    // Before it shows there is nothing to animate from.
    if (isVisible())
        m_activeLook->animateTo(active ? 1 : 0);
    else
        m_activeLook->setValue(active ? 1 : 0);
}

QSize SidebarNavItem::sizeHint() const
{
    const QFontMetricsF metrics(typeFont(TypeRole::body));
    // Left padding 16, icon 18, gap 12, the label's advance and 16 more on the right, rounded up.
    return QSize(qCeil(paddingLeft + navIconSide + navGap + metrics.horizontalAdvance(m_label) + paddingLeft), rowHeight);
}

QSize SidebarNavItem::minimumSizeHint() const
{
    // Leaves room for the icon alone: 16 + 18 + 12 = 46 pixels.
    return QSize(paddingLeft + navIconSide + navGap, rowHeight);
}

void SidebarNavItem::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    const qreal active = m_activeLook->value();
    // Hover counts less as the entry grows active, so an active entry's look does not change under
    // the mouse: at active 1 hover contributes nothing.
    const qreal hover = m_hoverLook->value() * (1 - active);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Fill: the page background when active, a faint one while hovered.
    const qreal fill = std::max(active, hover * 0.5);
    if (fill > 0)
        painter.fillRect(rect(), withAlpha(palette.background, fill));
    if (active > 0)
        painter.fillRect(QRectF(0, 0, accentBarWidth, rowHeight), withAlpha(palette.accent, active));

    // Colours go from muted towards primary with hover, then towards the target with active: the
    // icon ends in the accent, the text in primary.
    const QColor iconColor = mix(mix(palette.textMuted, palette.textPrimary, hover), palette.accent, active);
    const QColor textColor = mix(mix(palette.textMuted, palette.textPrimary, hover), palette.textPrimary, active);
    const QRectF iconRect(paddingLeft, (rowHeight - navIconSide) / 2.0, navIconSide, navIconSide);
    paintIcon(painter, m_icon, iconRect, iconColor);

    const QFont font = typeFont(TypeRole::body);
    painter.setFont(font);
    painter.setPen(textColor);
    const qreal textLeft = iconRect.right() + navGap;
    // The label keeps 8 pixels clear at the right and is elided to fit.
    const QRectF textRect(textLeft, 0, width() - textLeft - 8, rowHeight);
    const QString shown = QFontMetricsF(font).elidedText(m_label, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void SidebarNavItem::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    m_hoverLook->animateTo(1);
}

void SidebarNavItem::leaveEvent(QEvent*)
{
    m_hovered = false;
    // Leaving also drops a pending press, so that press cannot turn into a tap.
    m_pressed = false;
    m_hoverLook->animateTo(0);
}

void SidebarNavItem::mousePressEvent(QMouseEvent* event)
{
    // Only a left press arms a tap; a press of any other button disarms it.
    m_pressed = event->button() == Qt::LeftButton;
}

void SidebarNavItem::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap needs an armed press, a left release, and the release point inside the widget.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tapped && m_onTap)
        m_onTap();
}

} // namespace kestrovin
