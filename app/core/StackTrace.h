#pragma once

#include <QString>

namespace kestrovin {

// The calling thread's stack, one frame per line, innermost first, in the form
// "<object path>(<function>+<offset>) [<address>]" with function names demangled.
QString captureStackTrace(int skipFrames = 0);

} // namespace kestrovin
