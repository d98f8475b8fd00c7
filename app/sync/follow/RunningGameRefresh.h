#pragma once

#include "engine/state/ValueProvider.h"

#include <variant>

namespace kestrovin {

// The refresh loop: while a game runs, its game data reloads at once, 400 ms after
// Steam rewrites its stats file, and every 60 s. It has no value of its own; it works
// for as long as something watches it.
extern const ValueProvider<std::monostate> runningGameRefreshProvider;

} // namespace kestrovin
