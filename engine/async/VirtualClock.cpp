/*
 * Keeps a simulated monotonic time and a map of timers ordered by due time and then scheduling
 * order. advance takes due timers from the front of the map, fires them, and puts periodic ones
 * back under a new key. The clock holds the shared State strongly and each timer control holds it
 * weakly, so a handle that cancels after the clock is gone only marks its timer inactive. Posted
 * Qt events are flushed around each firing, so continuations can schedule the next timer before
 * time moves on.
 */
#include "engine/async/VirtualClock.h"

#include <QCoreApplication>

#include <map>
#include <utility>

namespace kestrovin {

namespace {

struct VirtualTimer {
    qint64 due = 0;
    quint64 order = 0;
    qint64 period = 0;
    std::function<void()> callback;
    bool active = true;
};

using TimerKey = std::pair<qint64, quint64>;

} // namespace

struct VirtualClock::State {
    qint64 wallOffsetMs = 0; // wall time minus monotonic time
    qint64 monotonicMs = 0;
    quint64 nextOrder = 0;
    // Ties on the due time fall to the scheduling order, which also keeps every key unique.
    std::map<TimerKey, std::shared_ptr<VirtualTimer>> timers;

    void insert(const std::shared_ptr<VirtualTimer>& timer)
    {
        timer->order = nextOrder++;
        timers.emplace(TimerKey{timer->due, timer->order}, timer);
    }
};

namespace {

class VirtualTimerControl final : public TimerHandle::Control {
public:
    VirtualTimerControl(std::weak_ptr<VirtualClock::State> clock, std::weak_ptr<VirtualTimer> timer)
        : m_clock(std::move(clock))
        , m_timer(std::move(timer))
    {
    }
    void cancel() override
    {
        const auto timer = m_timer.lock();
        // A fired one-shot is already inactive and out of the map, so it has nothing to erase.
        if (!timer || !timer->active)
            return;
        timer->active = false;
        if (const auto clock = m_clock.lock())
            clock->timers.erase(TimerKey{timer->due, timer->order});
    }
    bool isActive() const override
    {
        const auto timer = m_timer.lock();
        return timer && timer->active;
    }

private:
    std::weak_ptr<VirtualClock::State> m_clock;
    std::weak_ptr<VirtualTimer> m_timer;
};

} // namespace

VirtualClock::VirtualClock(qint64 wallStartMs)
    : m_state(std::make_shared<State>())
{
    m_state->wallOffsetMs = wallStartMs;
}

VirtualClock::~VirtualClock()
{
    // Handles can outlive the clock; marking their timers inactive makes isActive answer false
    // from then on.
    for (auto& [key, timer] : m_state->timers)
        timer->active = false;
}

qint64 VirtualClock::nowMs() const
{
    return m_state->wallOffsetMs + m_state->monotonicMs;
}

qint64 VirtualClock::monotonicMs() const
{
    return m_state->monotonicMs;
}

void VirtualClock::advance(Duration by)
{
    const auto state = m_state; // a timer may destroy the clock
    // Time never moves back: a negative `by` counts as zero, so at 100 an advance by -5 targets
    // 100.
    const qint64 target = state->monotonicMs + std::max<qint64>(by.count(), 0);
    settle();
    while (!state->timers.empty() && state->timers.begin()->first.first <= target) {
        const auto timer = state->timers.begin()->second;
        state->timers.erase(state->timers.begin());
        // The clock stands at the timer's due time while its callback runs. For example, at 0 an
        // advance by 100 with a timer due at 40 fires it at 40, then stops at 100.
        state->monotonicMs = timer->due;
        if (timer->period > 0) {
            // Periodic timers go back in with a new, higher order, so they fire after timers
            // scheduled earlier for the same time.
            timer->due += timer->period;
            state->insert(timer);
        } else {
            timer->active = false;
        }
        // A copy: the callback may cancel its own timer and free what it captured.
        auto callback = timer->callback;
        callback();
        settle();
    }
    state->monotonicMs = target;
    settle();
}

void VirtualClock::settle()
{
    // Posted work may post more (a continuation resuming a coroutine that finishes a
    // future); a few rounds reach the end of any such chain in practice.
    for (int round = 0; round < 8; ++round)
        QCoreApplication::sendPostedEvents();
}

void VirtualClock::setWallTimeMs(qint64 unixMs)
{
    // The offset is recomputed so that nowMs answers unixMs right away, with monotonic time
    // unchanged.
    m_state->wallOffsetMs = unixMs - m_state->monotonicMs;
}

int VirtualClock::pendingTimerCount() const
{
    return static_cast<int>(m_state->timers.size());
}

TimerHandle VirtualClock::schedule(Duration delay, Duration period, std::function<void()> callback)
{
    auto timer = std::make_shared<VirtualTimer>();
    // A zero delay is due at the current time, so even advance by zero fires it.
    timer->due = m_state->monotonicMs + delay.count();
    timer->period = period.count();
    timer->callback = std::move(callback);
    m_state->insert(timer);
    return TimerHandle(std::make_shared<VirtualTimerControl>(m_state, timer));
}

} // namespace kestrovin
