#include "app/ui/game/OptionalControl.h"

#include <QEvent>

namespace kestrovin {

OptionalControl::OptionalControl(QWidget* parent)
    : QWidget(parent)
{
}

void OptionalControl::setPresent(bool present)
{
    const bool changed = present != m_present;
    m_present = present;
    applyPresence();
    if (changed)
        emit presenceChanged(present);
}

bool OptionalControl::event(QEvent* event)
{
    // A layout that takes the control in gives it its parent first and would then show
    // it: the decision made meanwhile is applied before that.
    if (event->type() == QEvent::ParentChange)
        applyPresence();
    return QWidget::event(event);
}

void OptionalControl::applyPresence()
{
    if (parentWidget())
        setVisible(m_present);
}

} // namespace kestrovin
