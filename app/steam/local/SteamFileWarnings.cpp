/*
 * Keeps, for the whole process, every path already warned about. The set only grows, and logging
 * happens outside the lock.
 */
#include "app/steam/local/SteamFileWarnings.h"

#include "app/core/AppLog.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace kestrovin {

bool warnOncePerSteamFile(const QString& path, const QString& message)
{
    static QMutex mutex;
    static QSet<QString> warned;
    {
        const QMutexLocker lock(&mutex);
        if (warned.contains(path))
            return false;
        warned.insert(path);
    }
    logWarning(message);
    return true;
}

} // namespace kestrovin
