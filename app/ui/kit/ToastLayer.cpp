/*
 * A transparent layer is made a child of the root, sized to it and raised over its siblings. An
 * event filter on the root keeps it sized and on top. show creates a toast, gives it a one-shot
 * expiry on the engine clock, appends it and re-stacks all toasts. Toasts are held as QPointers,
 * so one destroyed elsewhere is skipped wherever the list is read. of() finds the layer for any
 * widget, including one in a dialog over the window.
 */
#include "app/ui/kit/ToastLayer.h"

#include "app/ui/kit/StatusToast.h"
#include "engine/async/Clock.h"

#include <QEvent>

#include <algorithm>

namespace kestrovin {

ToastLayer::ToastLayer(QWidget* root)
    : QWidget(root)
{
    // Clicks go through the layer to the widgets under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(root->rect());
    root->installEventFilter(this);
    raise();
}

StatusToast* ToastLayer::show(const QString& message, StatusTone tone)
{
    auto* toast = new StatusToast(message, tone, this);
    // The guard turns null if the toast is destroyed before its timer fires, and the expiry is
    // then skipped.
    QPointer<StatusToast> guard(toast);
    toast->setExpiry(Clock::current().singleShot(toastDuration, [this, guard] {
        if (guard)
            expire(guard);
    }));
    m_toasts.push_back(toast);
    arrange();
    toast->show();
    // Raised again so the layer stays above siblings added since it was made.
    raise();
    return toast;
}

std::vector<StatusToast*> ToastLayer::toasts() const
{
    std::vector<StatusToast*> shown;
    for (const auto& toast : m_toasts)
        if (toast)
            shown.push_back(toast);
    return shown;
}

void ToastLayer::expire(StatusToast* toast)
{
    // Removed before arranging, so the remaining toasts close the gap.
    m_toasts.erase(std::remove(m_toasts.begin(), m_toasts.end(), toast), m_toasts.end());
    toast->deleteLater();
    toast->hide();
    arrange();
}

void ToastLayer::arrange()
{
    // Works from the newest toast upward. In a 600-high layer with two 40-high toasts, the newest
    // spans 536 to 576 and the older one 488 to 528.
    int bottom = height() - margin;
    for (auto it = m_toasts.rbegin(); it != m_toasts.rend(); ++it) {
        if (!*it)
            continue;
        const QSize size = (*it)->sizeHint();
        (*it)->setGeometry(width() - margin - size.width(), bottom - size.height(), size.width(), size.height());
        bottom -= size.height() + spacing;
    }
}

bool ToastLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        arrange();
    }
    // A child added to the root later would stack above the layer; raising keeps the toasts on
    // top.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
        raise();
    return QWidget::eventFilter(watched, event);
}

ToastLayer* ToastLayer::of(const QWidget* widget)
{
    // Checks the direct children of the widget and of each of its ancestors in turn.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* layer = w->findChild<ToastLayer*>(QString(), Qt::FindDirectChildrenOnly))
            return layer;
    // A dialog is a window of its own, over the window it belongs to: its toasts show
    // on that window's layer.
    const QWidget* owner = widget ? widget->window()->parentWidget() : nullptr;
    return owner ? owner->window()->findChild<ToastLayer*>() : nullptr;
}

} // namespace kestrovin
