#include "app/ui/kit/StockButtonCursor.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QToolButton>

namespace kestrovin {

StockButtonCursor::StockButtonCursor(QWidget* root)
    : QObject(root)
    , m_root(root)
{
    // Every widget is polished once before it first shows; that is when a button
    // without a cursor of its own gets the pointing hand.
    qApp->installEventFilter(this);
}

bool StockButtonCursor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Polish || !m_root)
        return false;
    if (!qobject_cast<QPushButton*>(watched) && !qobject_cast<QToolButton*>(watched))
        return false;
    auto* button = static_cast<QWidget*>(watched);
    if (button->testAttribute(Qt::WA_SetCursor))
        return false;
    // Below the root, dialogs and popups whose parent is below it included.
    for (const QWidget* w = button; w; w = w->parentWidget()) {
        if (w == m_root) {
            button->setCursor(Qt::PointingHandCursor);
            break;
        }
    }
    return false;
}

} // namespace kestrovin
