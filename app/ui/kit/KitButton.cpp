/*
 * Implements the kit button by turning its size into metrics and its look plus the current palette
 * into colours. sizeHint and paintEvent lay out the same content, an optional icon slot and then
 * the label, so the fixed size matches what is drawn. Enter and leave events track hover, focus
 * picks the border, and while busy a 40 ms clock tick repaints so the spinner in the icon slot
 * keeps turning.
 */
#include "app/ui/kit/KitButton.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/TypeScale.h"
#include "engine/async/Clock.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace kestrovin {

namespace {

struct SizeMetrics {
    int height;
    int padding;
    qreal fontSize;
    qreal iconSide;
    qreal gap;
};

// Any size other than small gets the regular metrics: 36 px tall, 16 px padding, 13.5 pt label, 16
// px icon and 8 px gap.
SizeMetrics metricsOf(KitButtonSize size)
{
    if (size == KitButtonSize::small)
        return {28, 12, 12.5, 14, 6};
    return {36, 16, 13.5, 16, 8};
}

// The kit draws a disabled button at half opacity.
constexpr qreal disabledOpacity = 0.5;

} // namespace

KitButton::KitButton(const QString& text, KitButtonLook look, KitButtonSize size, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(look)
    , m_size(size)
{
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Sets the first cursor; changeEvent brings it back in step on each later enable change.
    updateCursor();
    followTheme(this);
}

void KitButton::setLook(KitButtonLook look)
{
    if (look == m_look)
        return;
    m_look = look;
    updateGeometry();
    update();
}

void KitButton::setIconRole(std::optional<IconRole> role)
{
    if (role == m_iconRole)
        return;
    m_iconRole = role;
    updateGeometry();
    update();
}

void KitButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The ticker repaints every 40 ms only while busy, and cancelling it ends the repaints.
    // Geometry is updated because busy on its own opens the icon slot and widens the button.
    if (busy)
        m_spinnerTicker = Clock::current().periodic(std::chrono::milliseconds(40), [this] { update(); });
    else
        m_spinnerTicker.cancel();
    updateGeometry();
    update();
}

KitButtonColors KitButton::colors() const
{
    return kitButtonColors(m_look, paletteOf(this));
}

QColor KitButton::currentFill() const
{
    const KitButtonColors c = colors();
    // Hover colours apply only while enabled, so a disabled button under the pointer keeps its
    // resting colours.
    return m_hovered && isEnabled() ? c.hoverFill : c.fill;
}

QColor KitButton::currentLabelColor() const
{
    const KitButtonColors c = colors();
    return m_hovered && isEnabled() ? c.hoverLabel : c.label;
}

QColor KitButton::currentBorder() const
{
    const KitButtonColors c = colors();
    return hasFocus() ? c.focusedBorder : c.border;
}

QFont KitButton::labelFont() const
{
    // The weight comes from the look, so a new look can change the label width; that is why
    // setLook updates geometry.
    return sizedFont(sansFamily, metricsOf(m_size).fontSize, colors().labelWeight);
}

qreal KitButton::iconSide() const
{
    return metricsOf(m_size).iconSide;
}

QSize KitButton::sizeHint() const
{
    const SizeMetrics m = metricsOf(m_size);
    // Example: regular size with a 40 px label and an icon gives 2*16 + 40 + 16 + 8 = 96 px wide
    // and 36 px tall.
    qreal width = 2 * m.padding + QFontMetricsF(labelFont()).horizontalAdvance(text());
    if (showsIconSlot())
        width += m.iconSide + (text().isEmpty() ? 0 : m.gap);
    return QSize(int(std::ceil(width)), m.height);
}

void KitButton::paintEvent(QPaintEvent*)
{
    const SizeMetrics m = metricsOf(m_size);
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);

    // The half-pixel inset puts the 1 px border on whole pixels instead of spreading it over two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor fill = currentFill();
    if (fill.alpha() > 0)
        painter.fillRect(rect(), fill);
    const QColor border = currentBorder();
    if (border.alpha() > 0) {
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
    }

    const QColor label = currentLabelColor();
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(text());
    qreal contentWidth = textWidth;
    if (showsIconSlot())
        contentWidth += m.iconSide + (text().isEmpty() ? 0 : m.gap);
    // The icon and label are centred as one block; with no text the gap is left out of the width,
    // so a lone icon sits in the middle.
    qreal x = (width() - contentWidth) / 2;
    if (showsIconSlot()) {
        const QRectF iconRect(x, (height() - m.iconSide) / 2, m.iconSide, m.iconSide);
        // Busy alone can open the icon slot, so *m_iconRole is read only when not busy, and then
        // showsIconSlot guarantees it holds a value.
        if (m_busy)
            Spinner::paint(painter, iconRect, label, Clock::current().monotonicMs());
        else
            paintIcon(painter, *m_iconRole, iconRect, label);
        x += m.iconSide + m.gap;
    }
    if (!text().isEmpty()) {
        painter.setFont(font);
        painter.setPen(label);
        // The text rect is one pixel wider than the measured advance, leaving slack for the
        // fractional width.
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

void KitButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void KitButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void KitButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        updateCursor();
    // sizeHint reads the palette through colors(), so a palette change asks the layout to query
    // the size hint again.
    if (event->type() == QEvent::PaletteChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void KitButton::updateCursor()
{
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
}

} // namespace kestrovin
