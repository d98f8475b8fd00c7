#pragma once

#include <stdexcept>

namespace kestrovin {

// A broken rule of the holder layer: a holder that watches itself, a build that
// uses its Ref after it was replaced, or a holder asked for while its container is
// being torn down.
class HolderStateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

} // namespace kestrovin
