#pragma once

#include <exception>

namespace kestrovin {

// Whether a stored failure is an `E` (or derives from one); no failure is none.
template<typename E>
bool failureIs(const std::exception_ptr& failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace kestrovin
