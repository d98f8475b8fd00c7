#pragma once

#include "engine/state/ListenerControl.h"

#include <memory>

namespace kestrovin {

// A handle on one listener of a holder. Copying it copies the handle; destroying it
// does not close the listener. A listener made inside a build is also closed when
// that build is replaced; one made outside a build stays until closed (or until
// its container is gone).
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::weak_ptr<ListenerControl> control)
        : m_control(std::move(control))
    {
    }
    void close()
    {
        if (const auto control = m_control.lock())
            control->close();
        m_control.reset();
    }
    bool isOpen() const
    {
        const auto control = m_control.lock();
        return control && control->isOpen();
    }

private:
    std::weak_ptr<ListenerControl> m_control;
};

} // namespace kestrovin
