#pragma once

#include <QString>

#include <exception>

namespace kestrovin {

// The explanation shown for a failed load: a closed Steam profile, a request that did
// not reach Steam, or anything else.
QString loadErrorMessage(const std::exception_ptr& error);

} // namespace kestrovin
