#pragma once

#include <QLoggingCategory>

namespace kestrovin::host {

// The window control's close path, step by step, from the window system's request to
// the window's close: a close that never ends tells where it stopped.
Q_DECLARE_LOGGING_CATEGORY(windowControlLog)

} // namespace kestrovin::host
