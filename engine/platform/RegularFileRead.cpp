#include "engine/platform/RegularFileRead.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovin {

namespace {

RegularFileRead failedWith(int error)
{
    RegularFileRead read;
    read.outcome = error == ENOENT || error == ENOTDIR ? RegularFileRead::Outcome::missing
                                                       : RegularFileRead::Outcome::unreadable;
    read.reason = QString::fromLocal8Bit(std::strerror(error));
    return read;
}

RegularFileRead largerThan(qint64 sizeLimit)
{
    RegularFileRead read;
    read.outcome = RegularFileRead::Outcome::unreadable;
    read.reason = QStringLiteral("larger than %1 bytes").arg(sizeLimit);
    return read;
}

RegularFileRead notRegular()
{
    RegularFileRead read;
    read.outcome = RegularFileRead::Outcome::unreadable;
    read.reason = QStringLiteral("not a regular file");
    return read;
}

// Closes the descriptor when the read ends, however it ends.
class ReadDescriptor {
public:
    explicit ReadDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ReadDescriptor(const ReadDescriptor&) = delete;
    ReadDescriptor& operator=(const ReadDescriptor&) = delete;
    ~ReadDescriptor() { ::close(m_descriptor); }
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

} // namespace

// A scan reads thousands of small files, so after the checks this costs one read for a
// regular file that has not grown since its fstat.
RegularFileRead readRegularFile(const QString& path, qint64 sizeLimit)
{
    const QByteArray name = QFile::encodeName(path);
    // Checked before the open: opening some devices has effects of its own.
    struct stat info{};
    if (::stat(name.constData(), &info) != 0)
        return failedWith(errno);
    if (!S_ISREG(info.st_mode))
        return notRegular();
    // The name may have been replaced since, so the open never waits (a pipe opened this
    // way answers at once) and the type is checked again on what was opened.
    const int opened = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (opened < 0)
        return failedWith(errno);
    const ReadDescriptor descriptor(opened);
    if (::fstat(descriptor.get(), &info) != 0)
        return failedWith(errno);
    if (!S_ISREG(info.st_mode))
        return notRegular();
    if (qint64(info.st_size) > sizeLimit)
        return largerThan(sizeLimit);
    // Reads of a regular file block as usual: a file under a lock must not end the read
    // early.
    if (::fcntl(descriptor.get(), F_SETFL, 0) != 0)
        return failedWith(errno);

    RegularFileRead read;
    read.outcome = RegularFileRead::Outcome::read;
    read.modified = modifiedTimeOf(info);
    // One byte more than the size: a read that does not fill it has met the end.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // It grew since the fstat: more than the limit is never taken in.
            if (filled > sizeLimit)
                return largerThan(sizeLimit);
            // One byte past the limit is enough to tell that the file is larger.
            const qint64 doubled = qint64(bytes.size()) * 2;
            bytes.resize(qsizetype(doubled > sizeLimit ? sizeLimit + 1 : doubled));
        }
        const ssize_t got = ::read(descriptor.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failedWith(errno);
        }
        filled += got;
        if (got == 0 || filled < bytes.size())
            break;
    }
    bytes.truncate(filled);
    read.bytes = std::move(bytes);
    return read;
}

QDateTime modifiedTimeOf(const struct stat& info)
{
#ifdef __APPLE__
    const struct timespec& modified = info.st_mtimespec;
#else
    const struct timespec& modified = info.st_mtim;
#endif
    const qint64 ms = qint64(modified.tv_sec) * 1000 + modified.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace kestrovin
