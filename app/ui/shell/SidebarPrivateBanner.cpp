/*
 * A warning panel whose visibility follows accountPrivateProvider through a HolderWatcher that
 * calls refresh on each change. A hover value between 0 and 1 tints the fill towards the warning
 * colour and slides the trailing arrow to the right, with the text ending just before the arrow. A
 * left press followed by a left release inside the panel calls the tap callback.
 */
#include "app/ui/shell/SidebarPrivateBanner.h"

#include "app/sync/follow/AccountPrivate.h"
#include "app/ui/kit/AnimationController.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/Icons.h"
#include "app/ui/kit/TypeScale.h"
#include "engine/state/HolderWatcher.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace kestrovin {

namespace {

using namespace std::chrono_literals;

constexpr int bannerIconSide = 16;
constexpr int bannerPadding = 12;
constexpr int bannerGap = 8;

const QString bannerText = QStringLiteral("Account is private");

} // namespace

SidebarPrivateBanner::SidebarPrivateBanner(Container& container, QWidget* parent)
    : QWidget(parent)
    , m_watcher(new HolderWatcher(container, [this] { refresh(); }, this))
    , m_hoverLook(new AnimationController(150ms, this))
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(bannerText);
    setFixedHeight(bannerHeight);
    connect(m_hoverLook, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    followTheme(this);
    // Refreshing at once sets the visibility from the current value instead of waiting for the
    // first change.
    m_watcher->refreshNow();
}

void SidebarPrivateBanner::refresh()
{
    // Hidden whenever the watched value is false.
    setVisible(m_watcher->watch(accountPrivateProvider));
}

QSize SidebarPrivateBanner::sizeHint() const
{
    const QFontMetricsF metrics(typeFont(TypeRole::small));
    const qreal text = metrics.horizontalAdvance(bannerText);
    // Padding on both sides, two icons and two gaps, 24 + 32 + 16 = 72 pixels, plus the text's
    // width.
    return QSize(qCeil(bannerPadding * 2 + bannerIconSide * 2 + bannerGap * 2 + text), bannerHeight);
}

QSize SidebarPrivateBanner::minimumSizeHint() const
{
    return QSize(bannerPadding * 2 + bannerIconSide * 2 + bannerGap * 2, bannerHeight);
}

void SidebarPrivateBanner::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    const qreal hover = m_hoverLook->value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Hovering brightens the panel towards its warning colour.
    QColor fill = palette.warningBackground;
    QColor tint = palette.warning;
    // The tint runs from transparent at rest to 0.16 alpha when fully hovered.
    tint.setAlphaF(0.16 * hover);
    // Inset by half a pixel so the 1-pixel border falls on pixel centres and stays crisp under
    // antialiasing.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillRect(box, fill);
    painter.fillRect(box, tint);
    painter.setPen(QPen(palette.warning, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);

    const qreal iconTop = (bannerHeight - bannerIconSide) / 2.0;
    paintIcon(painter, IconRole::alert, QRectF(bannerPadding, iconTop, bannerIconSide, bannerIconSide), palette.warning);
    // At rest the arrow sits 3 pixels left of its end spot, at width - 12 - 16 - 3; fully hovered
    // it reaches width - 28.
    const qreal arrowLeft = width() - bannerPadding - bannerIconSide + arrowSlide * hover - arrowSlide;
    paintIcon(painter, IconRole::arrow, QRectF(arrowLeft, iconTop, bannerIconSide, bannerIconSide), palette.warning);

    const QFont font = typeFont(TypeRole::small);
    painter.setFont(font);
    painter.setPen(palette.warning);
    const qreal textLeft = bannerPadding + bannerIconSide + bannerGap;
    // The text runs from after the alert icon to one gap before the arrow, so its elided width
    // follows the arrow as it slides.
    const QRectF textRect(textLeft, 0, arrowLeft - bannerGap - textLeft, bannerHeight);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(bannerText, Qt::ElideRight, textRect.width()));
}

void SidebarPrivateBanner::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    m_hoverLook->animateTo(1);
}

void SidebarPrivateBanner::leaveEvent(QEvent*)
{
    m_hovered = false;
    m_pressed = false;
    m_hoverLook->animateTo(0);
}

void SidebarPrivateBanner::mousePressEvent(QMouseEvent* event)
{
    // Only a left press arms a tap; any other button disarms it.
    m_pressed = event->button() == Qt::LeftButton;
}

void SidebarPrivateBanner::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap needs an armed press, a left release, and the release point inside the panel; leaving
    // clears the press.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tapped && m_onTap)
        m_onTap();
}

} // namespace kestrovin
