#pragma once

#include <QString>

#include <stdexcept>

namespace kestrovin {

// Text that is not the JSON we expect: not UTF-8, not JSON, or a record with a member
// of the wrong type. The message names the member and never holds the value.
class JsonFormatError : public std::runtime_error {
public:
    explicit JsonFormatError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

} // namespace kestrovin
