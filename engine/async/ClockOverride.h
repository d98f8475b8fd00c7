#pragma once

#include "engine/async/Clock.h"

namespace kestrovin {

// Makes a clock the current one for the life of this object (tests install a
// VirtualClock this way), then puts back the one it replaced.
class ClockOverride {
public:
    explicit ClockOverride(Clock& clock)
        : m_previous(Clock::install(&clock))
    {
    }
    ~ClockOverride() { Clock::install(m_previous); }
    ClockOverride(const ClockOverride&) = delete;
    ClockOverride& operator=(const ClockOverride&) = delete;

private:
    Clock* m_previous;
};

} // namespace kestrovin
