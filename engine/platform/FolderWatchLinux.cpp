#include "engine/platform/FolderWatchLinux.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <sys/inotify.h>
#include <unistd.h>

namespace kestrovin {

namespace {

// Every change to an entry of the folder, and the folder itself going away.
constexpr quint32 watchedEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM
    | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Of each folder above it, only its own going. Added to what the instance may already
// watch of the same folder (a link in the path can make the folder an ancestor of itself).
constexpr quint32 wayEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD;

// The folder is no longer at its path after these.
constexpr quint32 goneEvents = IN_DELETE_SELF | IN_MOVE_SELF;

// The kernel drops the watch after these; IN_IGNORED follows them, or comes alone when
// the watch was removed in another way.
constexpr quint32 endEvents = goneEvents | IN_UNMOUNT | IN_IGNORED;

std::system_error systemError(int error, const QString& what)
{
    return std::system_error(error, std::generic_category(), what.toStdString());
}

} // namespace

FolderWatchLinux::FolderWatchLinux(const QString& folder, QObject* parent)
    : FolderWatch(folder, parent)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        throw systemError(errno, QStringLiteral("cannot watch %1").arg(this->folder()));

    m_folderWatch = ::inotify_add_watch(m_fd, QFile::encodeName(this->folder()).constData(), watchedEvents);
    if (m_folderWatch < 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        throw systemError(error, QStringLiteral("cannot watch %1").arg(this->folder()));
    }
    watchTheWayUp();

    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatchLinux::readEvents);
}

void FolderWatchLinux::watchTheWayUp()
{
    // A folder moved or deleted above takes the watched folder from its path without an
    // event of its own. One that may not be read cannot be watched: its going goes
    // unseen, and the folders above it are still watched. The root never goes.
    QString above = QFileInfo(QFileInfo(folder()).absoluteFilePath()).path();
    for (;;) {
        const QString further = QFileInfo(above).path();
        if (further == above)
            return;
        ::inotify_add_watch(m_fd, QFile::encodeName(above).constData(), wayEvents);
        above = further;
    }
}

FolderWatchLinux::~FolderWatchLinux()
{
    close();
}

void FolderWatchLinux::close()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void FolderWatchLinux::readEvents()
{
    // Room for many events at once; the kernel never splits one event across reads.
    alignas(inotify_event) char buffer[64 * 1024];
    while (m_fd >= 0) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;
            close();
            if (!reportFailure(QStringLiteral("cannot read the events of %1: %2")
                                   .arg(folder(), QString::fromLocal8Bit(std::strerror(error)))))
                return;
            reportEnd(EndCause::watchBroken);
            return;
        }
        if (length == 0)
            return;

        for (const char* at = buffer; at < buffer + length;) {
            inotify_event header;
            std::memcpy(&header, at, sizeof header);
            const char* name = at + sizeof(inotify_event);
            at = name + header.len;
            if (!handleEvent(header.wd, header.mask, name, header.len))
                return;
        }
    }
}

bool FolderWatchLinux::handleEvent(int watch, quint32 mask, const char* name, quint32 nameLength)
{
    if (mask & IN_Q_OVERFLOW) {
        if (!reportFailure(QStringLiteral("the event queue of %1 overflowed; changes were lost").arg(folder())))
            return false;
    }
    if (watch != m_folderWatch) {
        // A folder above: its going is the folder's. Its other events (the kernel
        // dropping that one watch) change nothing here.
        if (!(mask & goneEvents))
            return true;
        close();
        reportEnd(EndCause::folderGone);
        return false;
    }
    if (mask & endEvents) {
        close();
        reportEnd(mask & goneEvents ? EndCause::folderGone : EndCause::watchBroken);
        return false;
    }
    if (nameLength == 0)
        return true;

    // The name is padded with NULs up to its length.
    const QString entry = QFile::decodeName(QByteArray(name, qsizetype(::strnlen(name, nameLength))));
    FolderWatchEvent::Kind kind = FolderWatchEvent::Kind::modified;
    if (mask & IN_CREATE)
        kind = FolderWatchEvent::Kind::created;
    else if (mask & IN_MOVED_TO)
        kind = FolderWatchEvent::Kind::movedIn;
    else if (mask & (IN_DELETE | IN_MOVED_FROM))
        kind = FolderWatchEvent::Kind::deleted;
    else if (!(mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)))
        return true;
    return reportChange(kind, entry);
}

} // namespace kestrovin
