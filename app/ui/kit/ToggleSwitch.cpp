/*
 * A switch paints its value as a rounded track with a knob and takes neither focus nor mouse
 * input. An accessibility factory, installed once per process by the first switch made, presents
 * each switch to assistive tools as a check box whose checked state follows value(). setValue
 * repaints and sends a state-change event, so tools hear of the new state.
 */
#include "app/ui/kit/ToggleSwitch.h"

#include "app/ui/kit/AppTheme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace kestrovin {

namespace {

class ToggleSwitchAccessible : public QAccessibleWidget {
public:
    explicit ToggleSwitchAccessible(ToggleSwitch* toggle)
        : QAccessibleWidget(toggle, QAccessible::CheckBox)
    {
    }

    QAccessible::State state() const override
    {
        // Starts from the widget's own state and adds the checkable flag and the current value.
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = static_cast<const ToggleSwitch*>(widget())->value();
        return state;
    }
};

QAccessibleInterface* accessibleToggleSwitch(const QString& className, QObject* object)
{
    // Matches the class name with its namespace; any other object gets nullptr, so other factories
    // or the default interface handle it.
    if (className == QLatin1String("kestrovin::ToggleSwitch") && object && object->isWidgetType())
        return new ToggleSwitchAccessible(static_cast<ToggleSwitch*>(object));
    return nullptr;
}

} // namespace

ToggleSwitch::ToggleSwitch(bool value, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
{
    // A function-local static runs the install exactly once, however many switches are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleToggleSwitch);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followTheme(this);
}

void ToggleSwitch::setValue(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    update();
    QAccessible::State changed;
    // The event marks only the checked flag as changed.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A track inset by half a pixel on a 36×20 switch spans 0.5 to 35.5 and 0.5 to 19.5, so the
    // radius is 9.5 and the knob 15; when on, the knob starts at 35.5 − 2 − 15 = 18.5.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_value ? palette.accent : palette.border);
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    const qreal x = m_value ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(m_value ? palette.onAccent : palette.textSecondary);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace kestrovin
