#pragma once

#include <QString>

#include <stdexcept>

namespace kestrovin {

// A Steam file or folder that is missing or cannot be read, listed or decoded. Readers
// answer their empty value for it without a log line.
class FileSystemError : public std::runtime_error {
public:
    FileSystemError(const QString& path, const QString& reason)
        : std::runtime_error((reason + QStringLiteral(": ") + path).toStdString()), m_path(path), m_reason(reason)
    {
    }

    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

} // namespace kestrovin
