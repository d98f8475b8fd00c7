#pragma once

#include "app/core/StorageError.h"

namespace kestrovin {

// A file of the content cache, or the cache folder itself, could not be
// created, written, read or removed. The message names the file and the system's reason.
class ContentCacheError : public StorageError {
public:
    using StorageError::StorageError;
};

} // namespace kestrovin
