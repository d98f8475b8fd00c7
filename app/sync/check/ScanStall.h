#pragma once

namespace kestrovin {

// Why one game of a library check gave up after its attempts.
enum class ScanStall {
    rateLimited,
    retryable,
};

} // namespace kestrovin
