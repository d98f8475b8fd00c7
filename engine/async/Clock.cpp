/*
 * Implements Clock's shared parts: the current-clock switch, delay clamping before the subclass's
 * schedule, and Sleep, which resumes its coroutine when its timer fires or when the clock ends it
 * early.
 */
#include "engine/async/Clock.h"

#include "engine/async/SystemClock.h"

#include <algorithm>

namespace kestrovin {

namespace {
Clock* installedClock = nullptr;
}

Clock::Sleep::Sleep(Clock& clock, Duration delay)
    : m_clock(&clock)
    , m_delay(delay)
{
}

bool Clock::Sleep::await_ready() const noexcept
{
    return false;
}

void Clock::Sleep::await_suspend(std::coroutine_handle<> waiting)
{
    // Negative delays wait zero; only the ended path sets m_ended, so await_resume answers false
    // there.
    m_timer = m_clock->scheduleEndable(std::max(m_delay, Duration::zero()), [waiting] { waiting.resume(); },
                                       [this, waiting] {
                                           m_ended = true;
                                           waiting.resume();
                                       });
}

TimerHandle Clock::scheduleEndable(Duration delay, std::function<void()> fired, std::function<void()> /*ended*/)
{
    // The default drops ended, so a sleep on such a clock always resumes with true.
    return schedule(delay, Duration::zero(), std::move(fired));
}

qint64 Clock::nowSeconds() const
{
    return nowMs() / 1000;
}

TimerHandle Clock::singleShot(Duration delay, std::function<void()> callback)
{
    return schedule(std::max(delay, Duration::zero()), Duration::zero(), std::move(callback));
}

TimerHandle Clock::periodic(Duration interval, std::function<void()> callback)
{
    // An interval of 0 ms becomes a 1 ms period, since a zero period would make a one-shot timer.
    const Duration period = std::max(interval, Duration(1));
    return schedule(period, period, std::move(callback));
}

Clock::Sleep Clock::sleep(Duration delay)
{
    return Sleep(*this, delay);
}

Clock& Clock::current()
{
    return installedClock ? *installedClock : system();
}

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

Clock* Clock::install(Clock* clock)
{
    return std::exchange(installedClock, clock);
}

} // namespace kestrovin
