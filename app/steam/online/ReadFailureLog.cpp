/*
 * Logs the exception being handled, telling HTTP failures from other errors by rethrowing it, then
 * rethrows that same exception object; it must be called while an exception is being handled.
 */
#include "app/steam/online/ReadFailureLog.h"

#include "app/core/AppLog.h"
#include "app/core/TracedError.h"
#include "engine/http/HttpFailure.h"

#include <exception>

namespace kestrovin {

void logReadFailureAndRethrow(const QString& operation)
{
    const std::exception_ptr error = std::current_exception();
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure& failure) {
        logWarning(QStringLiteral("%1 failed: %2").arg(operation, failure.message()));
    } catch (...) {
        logError(QStringLiteral("%1 errored").arg(operation), error, stackTraceOf(error));
    }
    std::rethrow_exception(error);
}

} // namespace kestrovin
