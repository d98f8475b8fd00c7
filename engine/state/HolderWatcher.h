#pragma once

#include "engine/state/Container.h"

#include <QObject>

#include <functional>
#include <vector>

namespace kestrovin {

// A widget's view of the holders it shows. The widget's refresh reads holders
// through `watch`; when any of them changes, the refresh runs again, at most once
// per event-loop turn, and what it watches is collected anew on each run. Make it a
// child of the widget; it stops with it. The container must outlive it.
class HolderWatcher : public QObject {
public:
    HolderWatcher(Container& container, std::function<void()> refresh, QObject* parent);
    ~HolderWatcher() override;

    // Inside the refresh: the holder's value, and a subscription for the next run.
    template<Holder P>
    typename P::Value watch(const P& holder)
    {
        auto value = m_container->read(holder);
        m_collecting.push_back(m_container->listen(holder, [this](const typename P::Value&) { scheduleRefresh(); }));
        return value;
    }

    Container& container() const { return *m_container; }
    // Runs the refresh now (the first time, or to force one).
    void refreshNow();

private:
    void scheduleRefresh();
    void closeAll(std::vector<Subscription>& subscriptions);

    Container* m_container;
    std::function<void()> m_refresh;
    std::vector<Subscription> m_current;
    std::vector<Subscription> m_collecting;
    bool m_scheduled = false;
};

} // namespace kestrovin
