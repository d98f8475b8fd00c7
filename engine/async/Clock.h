#pragma once

#include "engine/async/TimerHandle.h"

#include <QtGlobal>

#include <chrono>
#include <coroutine>
#include <functional>

namespace kestrovin {

// Every piece of code that reads the time or waits goes through a Clock, so that
// tests can run minutes of timers in an instant with a VirtualClock. Timers fire on
// the thread's event loop (the UI thread); none of this is thread-safe.
class Clock {
public:
    using Duration = std::chrono::milliseconds;

    // `co_await clock.sleep(4s)` inside a coroutine. The timer belongs to the awaiting
    // coroutine's frame, so a coroutine that is destroyed while asleep is never resumed.
    // Answers true once the time has passed, false when the clock ended the sleep early
    // (the system clock does when the application quits): a caller that would go on to
    // new work returns then.
    class Sleep {
    public:
        Sleep(Clock& clock, Duration delay);
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiting);
        bool await_resume() const noexcept { return !m_ended; }

    private:
        Clock* m_clock;
        Duration m_delay;
        bool m_ended = false;
        TimerHandle m_timer;
    };

    virtual ~Clock() = default;

    // Wall time: Unix time in milliseconds, and in whole seconds (truncated).
    virtual qint64 nowMs() const = 0;
    qint64 nowSeconds() const;
    // Time that only moves forward, for durations and stopwatches.
    virtual qint64 monotonicMs() const = 0;

    TimerHandle singleShot(Duration delay, std::function<void()> callback);
    // Fires every `interval` until cancelled; an interval below 1 ms counts as 1 ms.
    TimerHandle periodic(Duration interval, std::function<void()> callback);
    Sleep sleep(Duration delay);

    // The clock product code uses: the installed one, else the system clock.
    static Clock& current();
    static Clock& system();
    // Makes `clock` the current one (nullptr goes back to the system clock) and
    // answers the one it replaces. Tests use ClockOverride instead.
    static Clock* install(Clock* clock);

protected:
    // A zero `period` makes a one-shot timer.
    virtual TimerHandle schedule(Duration delay, Duration period, std::function<void()> callback) = 0;
    // A one-shot timer that the clock may end before it is due: then `ended` runs instead
    // of `fired`. By default a clock never ends one early.
    virtual TimerHandle scheduleEndable(Duration delay, std::function<void()> fired, std::function<void()> ended);
};

} // namespace kestrovin
