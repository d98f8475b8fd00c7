#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace kestrovin {

// An error that keeps the stack of the place where it was made: a C++ exception carries
// none, and a crash report is much more useful with one.
class TracedError : public std::runtime_error {
public:
    explicit TracedError(const QString& message);
    const QString& stackTrace() const noexcept { return m_stackTrace; }

private:
    QString m_stackTrace;
};

// The stack kept by a TracedError; empty for every other error.
QString stackTraceOf(const std::exception_ptr& error);

} // namespace kestrovin
