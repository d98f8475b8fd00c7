#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace kestrovin {

// The wait a "Retry-After" header names in seconds, held at `longest`: a server may name
// any number, and one of many digits must neither overflow nor stall a client for ever.
// A date, a negative number and anything else that is not a whole number give none.
std::optional<std::chrono::seconds> retryAfterDelay(const std::optional<QString>& header, std::chrono::seconds longest);

} // namespace kestrovin
