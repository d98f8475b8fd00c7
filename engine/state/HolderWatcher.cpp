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
    for (auto& [key, watched] : m_watched)
        watched.subscription.close();
}

void HolderWatcher::refreshNow()
{
    m_scheduled = false;
    const quint64 run = ++m_run;
    m_refresh();
    // Let go only now of what this run did not watch, so a holder watched on both runs
    // never loses its last listener in between (which would let it fall idle and
    // rebuild lazily). A refresh that ran another refresh inside it leaves the newer
    // run's set alone.
    if (run != m_run)
        return;
    for (auto it = m_watched.begin(); it != m_watched.end();) {
        if (it->second.run != run) {
            it->second.subscription.close();
            it = m_watched.erase(it);
        } else {
            ++it;
        }
    }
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

} // namespace kestrovin
