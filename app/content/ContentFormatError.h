#pragma once

#include <QString>

#include <stdexcept>

namespace kestrovin {

// A content document (or its sealed body) that cannot be read: bad compression, bad
// UTF-8, bad JSON, or a value of the wrong type. The whole document is refused.
class ContentFormatError : public std::runtime_error {
public:
    explicit ContentFormatError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

} // namespace kestrovin
