#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrovin {

// Reading Steam's files. Every failure here is a FileSystemError: a missing file, one
// that cannot be read or is no regular file (a named pipe is never waited on), or text
// that is not valid UTF-8.
// With modified, also the file's modification time as of the read, taken from the open
// file rather than by its name again.
QByteArray readSteamFileBytes(const QString& path, QDateTime* modified = nullptr);
QString readSteamFileText(const QString& path);

// The modification time of a file, or none when it does not exist. Throws
// FileSystemError when the test itself fails.
std::optional<QDateTime> steamFileModified(const QString& path);

// Whether a folder exists; throws FileSystemError when the test itself fails (an error
// of the operating system other than "not there").
bool steamFolderExists(const QString& path);

// The plain files of a folder (links followed), full paths in the order of the listing,
// not recursive. Throws FileSystemError when the folder cannot be listed.
QStringList listSteamFolderFiles(const QString& folder);

// A name that can only mean a file directly inside one folder: not empty, not "." or
// "..", and free of "/", "\" and NUL. Names from schemas or the network are used as
// file names only when they pass.
bool isPlainFileName(const QString& name);

} // namespace kestrovin
