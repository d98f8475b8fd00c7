#pragma once

#include <QString>

#include <stdexcept>

namespace kestrovin {

// Content of a Steam file that does not parse. Kept apart from FileSystemError: a
// format error usually means Steam is rewriting the file right now.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kestrovin
