#pragma once

#include <QString>

namespace kestrovin {

// A fresh value for the "cb" query parameter of a Community page read, so that no cache
// on the way hands back an older page: the current time in microseconds since the Unix
// epoch in base 36, followed by a process-wide counter in base 36 that rises at each call.
QString newCacheBuster();

} // namespace kestrovin
