#include "app/steam/local/SteamFileAccess.h"

#include "app/steam/local/FileSystemError.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovin {

namespace {

// stat() rather than QFileInfo: it tells "not there" apart from a failed test.
std::optional<struct stat> statPath(const QString& path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return info;
    if (errno == ENOENT || errno == ENOTDIR)
        return std::nullopt;
    throw FileSystemError(path, QString::fromLocal8Bit(std::strerror(errno)));
}

QDateTime modifiedOf(const struct stat& info)
{
#ifdef __APPLE__
    const struct timespec& modified = info.st_mtimespec;
#else
    const struct timespec& modified = info.st_mtim;
#endif
    const qint64 ms = qint64(modified.tv_sec) * 1000 + modified.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

[[noreturn]] void failWithErrno(const QString& path, int error)
{
    throw FileSystemError(path, QString::fromLocal8Bit(std::strerror(error)));
}

// Closes a descriptor when the read ends, by return or by throw.
class OpenFile {
public:
    explicit OpenFile(int descriptor) : m_descriptor(descriptor) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { ::close(m_descriptor); }
    int descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
};

} // namespace

// A scan reads thousands of small files, so this costs as few system calls as it can:
// open, one fstat for the size (and the time), one read for a regular file that has not
// grown since, close.
QByteArray readSteamFileBytes(const QString& path, QDateTime* modified)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        failWithErrno(path, errno);
    const OpenFile file(descriptor);
    struct stat info{};
    if (::fstat(descriptor, &info) != 0)
        failWithErrno(path, errno);
    if (S_ISDIR(info.st_mode))
        failWithErrno(path, EISDIR);
    if (modified)
        *modified = modifiedOf(info);
    // One byte more than the size: a read that does not fill it has met the end.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(descriptor, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failWithErrno(path, errno);
        }
        filled += got;
        if (got == 0 || (S_ISREG(info.st_mode) && filled < bytes.size()))
            break;
    }
    bytes.truncate(filled);
    return bytes;
}

QString readSteamFileText(const QString& path)
{
    const QByteArray bytes = readSteamFileBytes(path);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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
    return modifiedOf(*info);
}

bool steamFolderExists(const QString& path)
{
    const auto info = statPath(path);
    return info && S_ISDIR(info->st_mode);
}

QStringList listSteamFolderFiles(const QString& folder)
{
    QStringList files;
    std::error_code error;
    std::filesystem::directory_iterator it(QFile::encodeName(folder).toStdString(), error);
    const std::filesystem::directory_iterator end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code typeError;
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
