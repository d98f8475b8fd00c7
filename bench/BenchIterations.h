#pragma once

#include <cstdlib>

namespace kestrovin::bench {

// How many times a benchmark of a fixed count runs: that count, or once when
// KESTROVIN_BENCH_ONCE is set. The test command runs every benchmark program that way,
// so that one that stops working fails there; those figures are not read.
inline bool benchRunsOnce()
{
    const char* once = std::getenv("KESTROVIN_BENCH_ONCE");
    return once && *once;
}

inline int benchIterations(int count)
{
    return benchRunsOnce() ? 1 : count;
}

} // namespace kestrovin::bench
