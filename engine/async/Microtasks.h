#pragma once

#include <functional>

namespace kestrovin {

// Runs `task` after the current synchronous work, on the UI thread's event loop.
// Microtasks run in the order they were scheduled; one scheduled by a running
// microtask runs in the same round, after those already waiting.
void scheduleMicrotask(std::function<void()> task);

} // namespace kestrovin
