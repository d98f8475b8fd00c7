#pragma once

#include "engine/state/Container.h"

#include <QObject>

#include <functional>
#include <map>

namespace kestrovin {

// A widget's view of the holders it shows. The widget's refresh reads holders
// through `watch`; when any of them changes, the refresh runs again, at most once
// per event-loop turn, and what it watches is collected anew on each run. A holder
// watched on one run and the next keeps its one listener, so a refresh over
// thousands of holders costs a read each, and only the holders that come or go
// between runs are listened to or let go. Make it a child of the widget; it stops
// with it. The container must outlive it.
class HolderWatcher : public QObject {
public:
    HolderWatcher(Container& container, std::function<void()> refresh, QObject* parent);
    ~HolderWatcher() override;

    // Inside the refresh: the holder's value, and a subscription for the next run.
    template<Holder P>
    typename P::Value watch(const P& holder)
    {
        auto value = m_container->read(holder);
        const ElementKey key = holder.key();
        auto it = m_watched.find(key);
        if (it == m_watched.end() || !it->second.subscription.isOpen()) {
            Subscription subscription =
                m_container->listen(holder, [this](const typename P::Value&) { scheduleRefresh(); });
            it = m_watched.insert_or_assign(key, Watched{subscription, m_run}).first;
        }
        it->second.run = m_run;
        return value;
    }

    Container& container() const { return *m_container; }
    // Runs the refresh now (the first time, or to force one).
    void refreshNow();
    // Runs the refresh at the next event-loop turn, once however often it is asked.
    void scheduleRefresh();
    // How many holders it listens to now.
    std::size_t watchedCount() const { return m_watched.size(); }

private:
    struct Watched {
        Subscription subscription;
        // The run that last watched it; one watched outside a refresh counts for the
        // last run, so the next run that does not watch it lets it go.
        quint64 run = 0;
    };

    Container* m_container;
    std::function<void()> m_refresh;
    std::map<ElementKey, Watched> m_watched;
    quint64 m_run = 0;
    bool m_scheduled = false;
};

} // namespace kestrovin
