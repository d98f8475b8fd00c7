#include "engine/state/HolderWatcher.h"

#include <QMetaObject>

namespace kestrovin {

HolderWatcher::HolderWatcher(Container& container, std::function<void()> refresh, QObject* parent)
    : QObject(parent)
    , m_container(&container)
    , m_refresh(std::move(refresh))
{
}

HolderWatcher::~HolderWatcher()
{
    closeAll(m_current);
    closeAll(m_collecting);
}

void HolderWatcher::refreshNow()
{
    m_scheduled = false;
    std::vector<Subscription> previous = std::exchange(m_current, {});
    for (Subscription& stray : std::exchange(m_collecting, {}))
        previous.push_back(stray); // watched outside a refresh: replaced by this run
    m_refresh();
    // Closed only now, so a holder watched on both runs never loses its last listener
    // in between (which would let it fall idle and rebuild lazily).
    closeAll(previous);
    m_current = std::exchange(m_collecting, {});
}

void HolderWatcher::scheduleRefresh()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        if (m_scheduled)
            refreshNow();
    }, Qt::QueuedConnection);
}

void HolderWatcher::closeAll(std::vector<Subscription>& subscriptions)
{
    for (Subscription& subscription : subscriptions)
        subscription.close();
    subscriptions.clear();
}

} // namespace kestrovin
