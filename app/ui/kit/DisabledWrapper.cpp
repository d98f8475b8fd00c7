/*
 * Wraps a control in a margin-free layout and keeps a hidden shield widget over it. Disabling dims
 * the control with an opacity effect, records and clears each descendant's focus policy, and shows
 * the shield to swallow pointer events. Enabling undoes these steps in reverse order. State
 * changes only when the flag actually flips, so the recorded policies are never taken twice.
 */
#include "app/ui/kit/DisabledWrapper.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

namespace kestrovin {

DisabledWrapper::DisabledWrapper(QWidget* control, QWidget* parent)
    : QWidget(parent)
    , m_control(control)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(control);
    // The shield is a child of the wrapper, not of the layout, so it can lie over the control; its
    // geometry is set by hand here and in resizeEvent.
    m_shield = new QWidget(this);
    m_shield->setCursor(Qt::ForbiddenCursor);
    m_shield->installEventFilter(this);
    m_shield->hide();
}

void DisabledWrapper::setControlDisabled(bool disabled)
{
    if (disabled == m_disabled || !m_control)
        return;
    m_disabled = disabled;
    if (disabled) {
        // setGraphicsEffect takes ownership and replaces any earlier effect; passing nullptr on
        // enable deletes this one.
        auto* dimming = new QGraphicsOpacityEffect(m_control);
        dimming->setOpacity(disabledOpacity);
        m_control->setGraphicsEffect(dimming);
        blockKeyboard();
        // The geometry is set before showing, because the wrapper may have been resized while the
        // shield was hidden.
        m_shield->setGeometry(rect());
        m_shield->show();
        // Raising keeps the shield above the control in stacking order, so it is the one that
        // receives the clicks.
        m_shield->raise();
    } else {
        m_shield->hide();
        restoreKeyboard();
        m_control->setGraphicsEffect(nullptr);
    }
}

void DisabledWrapper::blockKeyboard()
{
    // Takes the control and every widget inside it, so Tab cannot reach a nested field either.
    QList<QWidget*> widgets = m_control->findChildren<QWidget*>();
    widgets.prepend(m_control);
    for (QWidget* widget : widgets) {
        m_focusPolicies.emplace_back(widget, widget->focusPolicy());
        widget->setFocusPolicy(Qt::NoFocus);
        if (widget->hasFocus())
            widget->clearFocus();
    }
}

void DisabledWrapper::restoreKeyboard()
{
    // Children deleted meanwhile are skipped.
    for (const auto& [widget, policy] : m_focusPolicies)
        if (widget)
            widget->setFocusPolicy(policy);
    m_focusPolicies.clear();
}

bool DisabledWrapper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_shield) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::ContextMenu:
            event->accept();
            // Returning true stops these events at the shield, so they never reach the control or
            // the widgets below it.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DisabledWrapper::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_shield->setGeometry(rect());
}

} // namespace kestrovin
