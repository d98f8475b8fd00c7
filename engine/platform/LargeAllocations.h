#pragma once

#include <cstddef>

namespace kestrovin {

// The size from which a block of memory is mapped from the system on its own, and given
// back to it as soon as it is freed.
inline constexpr std::size_t largeAllocationSize = 1024 * 1024;

// Makes every block of at least largeAllocationSize go back to the system when it is
// freed, for the rest of the process. glibc otherwise raises that size, once a large
// block is freed, to the size of that block: from then on pictures and decoded covers
// are carved from the heap of the thread that made them, and each thread's heap keeps
// their memory after they are freed (a showcase painted in a pooled thread left one
// 1920×1080 picture behind in that thread's heap, every time). Nothing to do where the
// allocator gives large blocks back by itself.
void returnLargeAllocationsToTheSystem();

} // namespace kestrovin
