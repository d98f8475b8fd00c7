/*
 * Tracks hover from enter and leave events and a press from the left mouse button. A tap is a left
 * press followed by a left release inside the surface. paintInk fills the hover and press colours,
 * clipped to the corner radius, and does so only while a tap action is set. The content sits in a
 * margin-free vertical layout that fills the surface.
 */
#include "app/ui/kit/ClickableSurface.h"

#include "app/ui/kit/AppTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace kestrovin {

ClickableSurface::ClickableSurface(QWidget* parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    followTheme(this);
    updateCursor();
}

void ClickableSurface::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    updateCursor();
    update();
}

void ClickableSurface::setHoverSlot(PaletteSlot slot)
{
    m_hoverSlot = slot;
    update();
}

void ClickableSurface::setBorderRadius(qreal radius)
{
    m_borderRadius = radius;
    update();
}

void ClickableSurface::setContent(QWidget* content)
{
    if (content == m_content)
        return;
    // The previous content is deleted, not just taken out of the layout.
    delete m_content;
    m_content = content;
    if (content)
        m_layout->addWidget(content);
}

void ClickableSurface::updateCursor()
{
    if (isTappable())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

QPainterPath ClickableSurface::inkShape() const
{
    QPainterPath shape;
    // With a radius of 0 this is a plain rectangle.
    shape.addRoundedRect(QRectF(rect()), m_borderRadius, m_borderRadius);
    return shape;
}

void ClickableSurface::paintInk(QPainter& painter)
{
    if (!isHovered() && !isPressed())
        return;
    const AppPalette& palette = paletteOf(this);
    painter.save();
    // Antialiasing is only needed for rounded corners; square edges stay crisp without it.
    painter.setRenderHint(QPainter::Antialiasing, m_borderRadius > 0);
    painter.setClipPath(inkShape());
    // m_hoverSlot is a pointer to a member of AppPalette, so the fill follows the current theme's
    // colour for that slot.
    painter.fillRect(rect(), palette.*m_hoverSlot);
    if (isPressed()) {
        // Press feedback: a faint veil of the text colour over the hover fill.
        QColor veil = palette.textPrimary;
        veil.setAlphaF(0.08);
        painter.fillRect(rect(), veil);
    }
    painter.restore();
}

void ClickableSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintInk(painter);
}

void ClickableSurface::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    if (isTappable())
        update();
    QWidget::enterEvent(event);
}

void ClickableSurface::leaveEvent(QEvent* event)
{
    m_hovered = false;
    // Clearing the press here means a release that arrives after the pointer has left is ignored
    // and does not tap.
    m_pressed = false;
    if (isTappable())
        update();
    QWidget::leaveEvent(event);
}

void ClickableSurface::mousePressEvent(QMouseEvent* event)
{
    if (!isTappable() || event->button() != Qt::LeftButton) {
        // Ignored events go on to the parent, so an inert surface does not swallow clicks.
        event->ignore();
        return;
    }
    m_pressed = true;
    update();
    event->accept();
}

void ClickableSurface::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isTappable() || event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    update();
    event->accept();
    // A release outside the surface cancels the press without running the action.
    if (rect().contains(event->position().toPoint())) {
        // The action may close the page this surface is on: keep a copy and touch
        // nothing of the surface afterwards.
        const std::function<void()> onTap = m_onTap;
        onTap();
    }
}

} // namespace kestrovin
