#include "app/sync/progress/RequestSpacer.h"

namespace kestrovin {

RequestSpacer::RequestSpacer(Clock::Duration interval)
    : m_interval(interval)
{
}

QCoro::Task<bool> RequestSpacer::waitTurn()
{
    Clock& clock = Clock::current();
    const qint64 now = clock.monotonicMs();
    if (m_nextSlot && *m_nextSlot > now) {
        const qint64 turn = *m_nextSlot;
        m_nextSlot = turn + m_interval.count();
        // Nothing of this object is touched after the wait: the spacer may be gone.
        const bool slept = co_await clock.sleep(Clock::Duration(turn - now));
        co_return slept;
    }
    m_nextSlot = now + m_interval.count();
    co_return true;
}

} // namespace kestrovin
