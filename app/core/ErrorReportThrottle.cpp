/*
 * Holds one process-wide map from message text to the time it was accepted, guarded by a mutex
 * because several threads report.
 */
#include "app/core/ErrorReportThrottle.h"

namespace kestrovin {

ErrorReportThrottle& ErrorReportThrottle::instance()
{
    static ErrorReportThrottle throttle;
    return throttle;
}

bool ErrorReportThrottle::acceptReport(const QString& message, qint64 nowMicros)
{
    QMutexLocker lock(&m_mutex);
    // Pruning before the lookup lets a text back in once its window has passed: accepted at 0, the
    // same text is refused at 299,999,999 and accepted again at 300,000,000.
    m_acceptedAt.removeIf([nowMicros](const auto& entry) { return nowMicros - entry.value() >= windowMicros; });
    if (m_acceptedAt.contains(message))
        return false;
    m_acceptedAt.insert(message, nowMicros);
    return true;
}

} // namespace kestrovin
