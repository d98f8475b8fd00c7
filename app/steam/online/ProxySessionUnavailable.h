#pragma once

#include <exception>

namespace kestrovin {

// A token could not be minted; the log line written beside it says why.
class ProxySessionUnavailable : public std::exception {
public:
    const char* what() const noexcept override { return "ProxySessionUnavailable"; }
};

} // namespace kestrovin
