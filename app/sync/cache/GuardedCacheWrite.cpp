/*
 * Wraps one cache-write coroutine so that any exception it throws becomes a logged error and a
 * false result instead of spreading to the caller.
 */
#include "app/sync/cache/GuardedCacheWrite.h"

#include "app/core/AppLog.h"

#include <exception>

namespace kestrovin {

QCoro::Task<bool> guardedCacheWrite(QString label, QCoro::Task<> write)
{
    std::exception_ptr failure;
    try {
        co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    logError(QStringLiteral("[cache] %1 write failed (live data unaffected)").arg(label), failure);
    co_return false;
}

} // namespace kestrovin
