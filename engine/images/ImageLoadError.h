#pragma once

#include <QString>

#include <stdexcept>

namespace kestrovin {

// An image that could not be had: an address the cache cannot serve, a file that cannot
// be read, or bytes that do not decode. A failed download stays an HttpFailure. The
// message names the address without its query.
class ImageLoadError : public std::runtime_error {
public:
    explicit ImageLoadError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

} // namespace kestrovin
