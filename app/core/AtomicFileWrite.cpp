#include "app/core/AtomicFileWrite.h"

#include "app/core/StorageError.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace kestrovin {

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(const QString& path, const char* step, int error)
{
    throw StorageError(QStringLiteral("cannot %1 %2: %3")
                           .arg(QLatin1String(step), QFileInfo(path).fileName(), reason(error)));
}

void writeAll(int fd, const QByteArray& data, const QString& tmpPath)
{
    const char* at = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(tmpPath, "write", errno);
        }
        at += written;
        left -= written;
    }
}

// The rename is only durable once the folder's entry is on disk too. Best effort: some
// file systems refuse to sync a folder, and the data itself is already safe.
void syncFolderOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& data)
{
    const QString tmpPath = path + QStringLiteral(".tmp");
    const QByteArray tmpName = QFile::encodeName(tmpPath);
    const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(tmpPath, "create", errno);
    try {
        writeAll(fd, data, tmpPath);
        if (::fsync(fd) != 0)
            fail(tmpPath, "flush", errno);
    } catch (...) {
        ::close(fd);
        ::unlink(tmpName.constData());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tmpName.constData());
        fail(tmpPath, "close", error);
    }
    // POSIX rename replaces the target in one step (QFile::rename refuses to).
    if (::rename(tmpName.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(tmpName.constData());
        fail(path, "replace", error);
    }
    syncFolderOf(path);
}

QCoro::Task<> writeFileAtomicallyInBackground(QString path, QByteArray data)
{
    // The worker hands back the failure's text; exceptions do not cross QFuture cleanly.
    // (The future is named before it is awaited: GCC 12 destroys lambda temporaries of a
    // co_await expression twice.)
    QFuture<std::optional<QString>> written = QtConcurrent::run([path, data]() -> std::optional<QString> {
        try {
            writeFileAtomically(path, data);
            return std::nullopt;
        } catch (const StorageError& error) {
            return QString::fromStdString(error.what());
        }
    });
    const std::optional<QString> failure = co_await written;
    if (failure)
        throw StorageError(*failure);
}

} // namespace kestrovin
