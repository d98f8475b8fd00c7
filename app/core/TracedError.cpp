/*
 * Keeps a stack trace inside TracedError when it is made, and reads it back from any stored
 * exception, with empty text for other kinds.
 */
#include "app/core/TracedError.h"

#include "app/core/StackTrace.h"

namespace kestrovin {

TracedError::TracedError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_stackTrace(captureStackTrace(1))
{
}

QString stackTraceOf(const std::exception_ptr& error)
{
    // rethrow_exception needs a non-null pointer, so an empty one returns at once.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const TracedError& traced) {
        return traced.stackTrace();
    } catch (...) {
    }
    return {};
}

} // namespace kestrovin
