#include "app/sync/ScanPacer.h"

#include <algorithm>

namespace kestrovin {

ScanPacer::ScanPacer(Clock::Duration interval)
    : m_interval(interval)
{
}

QCoro::Task<> ScanPacer::waitForTurn()
{
    Clock& clock = Clock::current();
    const qint64 now = clock.monotonicMs();
    const qint64 start = m_lastStartMs ? std::max(now, *m_lastStartMs + m_interval.count()) : now;
    // Reserved before sleeping, so the next caller queues behind this start time.
    m_lastStartMs = start;
    if (start > now)
        co_await clock.sleep(Clock::Duration(start - now));
}

} // namespace kestrovin
