#pragma once

#include <QString>

#include <stdexcept>

namespace kestrovin {

// A file or folder of the app's own that cannot be found, created or written.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

} // namespace kestrovin
