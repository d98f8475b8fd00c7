#include "engine/platform/LargeAllocations.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kestrovin {

void returnLargeAllocationsToTheSystem()
{
#if defined(__GLIBC__)
    // A threshold set here stays where it is set: glibc no longer moves it (nor the trim
    // threshold) after a free.
    mallopt(M_MMAP_THRESHOLD, int(largeAllocationSize));
#endif
}

} // namespace kestrovin
