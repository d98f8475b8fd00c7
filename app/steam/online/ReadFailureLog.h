#pragma once

#include <QString>

namespace kestrovin {

// For a catch block of a Steam read: logs the exception being handled as
// "<operation> failed: <message>" (warning) for an HTTP failure, or "<operation> errored"
// (error, with the error and its stack trace) for anything else, then rethrows it.
[[noreturn]] void logReadFailureAndRethrow(const QString& operation);

} // namespace kestrovin
