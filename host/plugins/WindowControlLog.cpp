/*
 * Defines the window-close trace category; enable it with kestrovin.window.debug.
 */
#include "host/plugins/WindowControlLog.h"

namespace kestrovin::host {

Q_LOGGING_CATEGORY(windowControlLog, "kestrovin.window")

} // namespace kestrovin::host
