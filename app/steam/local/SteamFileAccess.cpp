/*
 * Wraps the file-system calls made on Steam's folder so that each failure becomes a
 * FileSystemError carrying the path and a reason. Plain absence comes back as an empty optional or
 * false wherever callers need to tell the two apart. Reads go through readRegularFile, existence
 * and time tests through stat, and folder listings through std::filesystem with error codes
 * instead of exceptions.
 */
#include "app/steam/local/SteamFileAccess.h"

#include "app/steam/local/FileSystemError.h"
#include "engine/platform/RegularFileRead.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <cstring>
#include <sys/stat.h>

namespace kestrovin {

namespace {

// stat() rather than QFileInfo: it tells "not there" apart from a failed test.
std::optional<struct stat> statPath(const QString& path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return info;
    // ENOTDIR also counts as absent: a part of the path is a file, so nothing can exist below it.
    if (errno == ENOENT || errno == ENOTDIR)
        return std::nullopt;
    // Any other errno, such as EACCES or ELOOP, means the test itself could not be made.
    throw FileSystemError(path, QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

QByteArray readSteamFileBytes(const QString& path, QDateTime* modified)
{
    RegularFileRead read = readRegularFile(path);
    if (!read.wasRead())
        throw FileSystemError(path, read.reason);
    if (modified)
        *modified = read.modified;
    return std::move(read.bytes);
}

QString readSteamFileText(const QString& path)
{
    const QByteArray bytes = readSteamFileBytes(path);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Stateless decoding of the whole buffer at once, so a sequence cut off at the end also sets
    // the error flag.
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw FileSystemError(path, QStringLiteral("not valid UTF-8"));
    return text;
}

std::optional<QDateTime> steamFileModified(const QString& path)
{
    const auto info = statPath(path);
    if (!info)
        return std::nullopt;
    return modifiedTimeOf(*info);
}

bool steamFolderExists(const QString& path)
{
    const auto info = statPath(path);
    // A path that exists but is not a folder answers false without throwing.
    return info && S_ISDIR(info->st_mode);
}

QStringList listSteamFolderFiles(const QString& folder)
{
    QStringList files;
    std::error_code error;
    std::filesystem::directory_iterator it(QFile::encodeName(folder).toStdString(), error);
    const std::filesystem::directory_iterator end;
    // An increment error ends the loop and is thrown below, so a listing that fails halfway gives
    // no partial result.
    for (; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        // typeError is ignored: an entry whose type cannot be read is simply left out.
        if (it->is_regular_file(typeError))
            files << QFile::decodeName(QByteArray::fromStdString(it->path().string()));
    }
    if (error)
        throw FileSystemError(folder, QString::fromStdString(error.message()));
    return files;
}

bool isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c == QChar(0))
            return false;
    }
    return true;
}

} // namespace kestrovin
