/*
 * Builds cache-busting query values from the clock and an atomic counter. The counter keeps two
 * calls in the same millisecond distinct, even across threads.
 */
#include "app/steam/online/CacheBuster.h"

#include "engine/async/Clock.h"

#include <atomic>

namespace kestrovin {

namespace {

std::atomic<quint64> cacheBusterCounter{0};

} // namespace

QString newCacheBuster()
{
    // The clock gives milliseconds, so the microsecond value always ends in three zeros before the
    // base-36 conversion.
    const qint64 micros = Clock::current().nowMs() * 1000;
    const quint64 count = cacheBusterCounter.fetch_add(1);
    return QString::number(micros, 36) + QString::number(count, 36);
}

} // namespace kestrovin
