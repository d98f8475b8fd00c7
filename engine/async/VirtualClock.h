#pragma once

#include "engine/async/Clock.h"

#include <memory>

namespace kestrovin {

// A clock for tests: time stands still until `advance` moves it. Install it with
// ClockOverride so that code using Clock::current() runs on it.
class VirtualClock final : public Clock {
public:
    // 2023-11-14 22:13:20 UTC: a fixed, recognisable start.
    static constexpr qint64 defaultStartMs = 1'700'000'000'000;

    explicit VirtualClock(qint64 wallStartMs = defaultStartMs);
    ~VirtualClock() override;

    qint64 nowMs() const override;
    qint64 monotonicMs() const override;

    // Moves time forward by `by`, firing every timer and sleep that falls due on the
    // way in time order (timers scheduled meanwhile included; equal times in the order
    // they were scheduled). Each fires with the clock standing at its due time, and the
    // event loop's posted work (future continuations, microtasks) is run after each,
    // so work that a timer starts can schedule the next timer before time moves on.
    void advance(Duration by);
    // Runs only the posted work that is ready now, without moving time.
    void settle();
    // Sets the wall time; the monotonic time and the timers are left alone.
    void setWallTimeMs(qint64 unixMs);
    int pendingTimerCount() const;

    struct State; // opaque; timer handles hold it weakly so they may outlive the clock

protected:
    TimerHandle schedule(Duration delay, Duration period, std::function<void()> callback) override;

private:
    std::shared_ptr<State> m_state;
};

} // namespace kestrovin
