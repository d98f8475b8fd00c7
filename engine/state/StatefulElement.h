#pragma once

#include "engine/state/Container.h"
#include "engine/state/ElementBase.h"
#include "engine/state/ListenerControl.h"
#include "engine/state/Subscription.h"

#include <algorithm>
#include <concepts>
#include <functional>
#include <optional>

namespace kestrovin {

// An element with a typed state and typed listeners.
template<typename V>
class StatefulElement : public ElementBase {
public:
    using ElementBase::ElementBase;

    bool hasState() const { return m_state.has_value(); }
    const V& state() const { return *m_state; }

    // Stores a new state. Watchers and listeners hear of it when it differs from the
    // previous one (`always`: whether or not it differs); the first state is silent,
    // since nothing can have seen one before.
    void setState(V next, bool always = false)
    {
        container().assertMayChange(*this);
        const bool had = m_state.has_value();
        bool changed = always || !had;
        if (!changed) {
            if constexpr (std::equality_comparable<V>)
                changed = !(*m_state == next);
            else
                changed = true;
        }
        m_state = std::move(next);
        if (!had || !changed)
            return;
        const auto listeners = m_listeners; // a callback may add or close listeners
        for (const auto& listener : listeners) {
            container().deliver([weak = std::weak_ptr<Listener>(listener), value = *m_state] {
                const auto live = weak.lock();
                if (live && live->isOpen())
                    live->callback(value);
            });
        }
        container().notifyChanged(*this);
    }

    std::shared_ptr<ListenerControl> addListener(std::function<void(const V&)> callback)
    {
        auto listener = std::make_shared<Listener>(this, std::move(callback));
        m_listeners.push_back(listener);
        return listener;
    }

    bool hasListeners() const override { return !m_listeners.empty(); }

private:
    struct Listener final : ListenerControl {
        Listener(StatefulElement* owner, std::function<void(const V&)> function)
            : element(owner)
            , callback(std::move(function))
        {
        }
        void close() override
        {
            if (!m_open)
                return;
            m_open = false;
            auto& list = element->m_listeners;
            list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& l) { return l.get() == this; }),
                       list.end());
            element->container().listenerClosed(*element);
        }
        StatefulElement* element; // outlives this record: it owns it
        std::function<void(const V&)> callback;
    };

    std::optional<V> m_state;
    std::vector<std::shared_ptr<Listener>> m_listeners;
};

} // namespace kestrovin
