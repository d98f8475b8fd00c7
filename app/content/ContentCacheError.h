#pragma once

#include <QString>

#include <stdexcept>

namespace kestrovin {

// A file of the content cache, or the cache folder itself, could not be resolved,
// written, read or removed. The message names the file and the system's reason.
class ContentCacheError : public std::runtime_error {
public:
    explicit ContentCacheError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

} // namespace kestrovin
