#include "engine/platform/FolderWatchMac.h"

#include <QFile>
#include <QMetaObject>

#include <CoreServices/CoreServices.h>
#include <dispatch/dispatch.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include <dirent.h>
#include <sys/stat.h>

namespace kestrovin {

// Shared between the watch and the stream's callback on the dispatch queue: the
// callback may post to the owner only while the owner has not started to go away.
struct FolderWatchMac::Bridge {
    std::mutex mutex;
    FolderWatchMac* owner = nullptr;
};

namespace {

constexpr FSEventStreamEventFlags droppedFlags = kFSEventStreamEventFlagMustScanSubDirs
    | kFSEventStreamEventFlagUserDropped | kFSEventStreamEventFlagKernelDropped;
// The stream watches the way to the folder too (kFSEventStreamCreateFlagWatchRoot): the
// root changed when the folder, or a folder above it, was moved, deleted or made again.
constexpr FSEventStreamEventFlags endFlags = kFSEventStreamEventFlagRootChanged | kFSEventStreamEventFlagUnmount;
constexpr FSEventStreamEventFlags modifiedFlags = kFSEventStreamEventFlagItemModified
    | kFSEventStreamEventFlagItemInodeMetaMod | kFSEventStreamEventFlagItemChangeOwner
    | kFSEventStreamEventFlagItemXattrMod | kFSEventStreamEventFlagItemFinderInfoMod;

// Changes of entries come in batches, a fraction of a second after they happen.
constexpr CFTimeInterval latencySeconds = 0.05;

std::system_error systemError(int error, const QString& what)
{
    return std::system_error(error, std::generic_category(), what.toStdString());
}

void releaseBridge(const void* info)
{
    delete static_cast<const std::shared_ptr<FolderWatchMac::Bridge>*>(info);
}

void onStreamEvents(ConstFSEventStreamRef, void* info, size_t count, void* eventPaths,
                    const FSEventStreamEventFlags flags[], const FSEventStreamEventId[])
{
    const auto& bridge = *static_cast<const std::shared_ptr<FolderWatchMac::Bridge>*>(info);
    const auto* paths = static_cast<const char* const*>(eventPaths);
    QList<FolderWatchMac::RawEvent> events;
    events.reserve(qsizetype(count));
    for (size_t i = 0; i < count; ++i)
        events.append({QByteArray(paths[i]), quint32(flags[i])});

    std::lock_guard lock(bridge->mutex);
    if (!bridge->owner)
        return;
    FolderWatchMac* owner = bridge->owner;
    // Posted, so the batch is handled on the watch's thread; dropped if the watch is gone by then.
    QMetaObject::invokeMethod(
        owner, [owner, events] { owner->handleEvents(events); }, Qt::QueuedConnection);
}

} // namespace

FolderWatchMac::FolderWatchMac(const QString& folder, QObject* parent)
    : FolderWatch(folder, parent)
    , m_bridge(std::make_shared<Bridge>())
{
    const QByteArray encoded = QFile::encodeName(this->folder());
    struct stat info {};
    if (::stat(encoded.constData(), &info) != 0)
        throw systemError(errno, QStringLiteral("cannot watch %1").arg(this->folder()));
    if (!S_ISDIR(info.st_mode))
        throw systemError(ENOTDIR, QStringLiteral("cannot watch %1").arg(this->folder()));

    // Events name the resolved path ("/private/var/..." for "/var/..."); entries are
    // matched against it.
    char resolved[PATH_MAX];
    if (!::realpath(encoded.constData(), resolved))
        throw systemError(errno, QStringLiteral("cannot watch %1").arg(this->folder()));
    m_realFolder = QByteArray(resolved);
    if (DIR* dir = ::opendir(resolved)) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                m_entries.insert(name);
        }
        ::closedir(dir);
    }

    CFStringRef path = CFStringCreateWithFileSystemRepresentation(kCFAllocatorDefault, resolved);
    const void* values[] = {path};
    CFArrayRef pathsToWatch = CFArrayCreate(kCFAllocatorDefault, values, 1, &kCFTypeArrayCallBacks);
    CFRelease(path);

    FSEventStreamContext context {};
    context.version = 0;
    context.info = new std::shared_ptr<Bridge>(m_bridge);
    context.retain = nullptr;
    context.release = releaseBridge;
    context.copyDescription = nullptr;

    FSEventStreamRef stream = FSEventStreamCreate(
        kCFAllocatorDefault, &onStreamEvents, &context, pathsToWatch, kFSEventStreamEventIdSinceNow,
        latencySeconds,
        kFSEventStreamCreateFlagFileEvents | kFSEventStreamCreateFlagWatchRoot | kFSEventStreamCreateFlagNoDefer);
    CFRelease(pathsToWatch);
    if (!stream) {
        releaseBridge(context.info);
        throw systemError(EIO, QStringLiteral("cannot watch %1").arg(this->folder()));
    }

    dispatch_queue_t queue = dispatch_queue_create("kestrovin.folder-watch", DISPATCH_QUEUE_SERIAL);
    m_stream = stream;
    m_queue = queue;
    m_bridge->owner = this;
    FSEventStreamSetDispatchQueue(stream, queue);
    if (!FSEventStreamStart(stream)) {
        stopStream();
        throw systemError(EIO, QStringLiteral("cannot watch %1").arg(this->folder()));
    }
}

FolderWatchMac::~FolderWatchMac()
{
    stopStream();
}

void FolderWatchMac::stopStream()
{
    {
        std::lock_guard lock(m_bridge->mutex);
        m_bridge->owner = nullptr;
    }
    if (m_stream) {
        auto stream = static_cast<FSEventStreamRef>(m_stream);
        FSEventStreamStop(stream);
        FSEventStreamInvalidate(stream);
        FSEventStreamRelease(stream);
        m_stream = nullptr;
    }
    if (m_queue) {
        dispatch_release(static_cast<dispatch_queue_t>(m_queue));
        m_queue = nullptr;
    }
}

void FolderWatchMac::handleEvents(const QList<RawEvent>& events)
{
    for (const RawEvent& event : events) {
        if (hasEnded())
            return;
        if (event.flags & droppedFlags) {
            if (!reportFailure(QStringLiteral("the events of %1 were dropped; changes were lost").arg(folder())))
                return;
            continue;
        }
        if (event.flags & endFlags) {
            stopStream();
            reportEnd(event.flags & kFSEventStreamEventFlagRootChanged ? EndCause::folderGone : EndCause::watchBroken);
            return;
        }

        // The stream covers the whole tree below the folder; only its own entries count.
        const qsizetype slash = event.path.lastIndexOf('/');
        if (slash < 0 || event.path.left(slash) != m_realFolder)
            continue;
        const QByteArray name = event.path.mid(slash + 1);
        if (name.isEmpty())
            continue;

        // One batch may sum up several changes of one entry; whether it is still
        // there tells a removal from the rest.
        struct stat info {};
        const bool exists = ::lstat(event.path.constData(), &info) == 0;
        const FSEventStreamEventFlags flags = event.flags;
        const bool known = m_entries.contains(name);
        FolderWatchEvent::Kind kind;
        if (!exists) {
            // Gone again by now: only its going is still true.
            if (!known && !(flags & (kFSEventStreamEventFlagItemRemoved | kFSEventStreamEventFlagItemRenamed)))
                continue;
            m_entries.remove(name);
            kind = FolderWatchEvent::Kind::deleted;
        } else if (flags & kFSEventStreamEventFlagItemRenamed) {
            m_entries.insert(name);
            kind = FolderWatchEvent::Kind::movedIn;
        } else if (!known) {
            m_entries.insert(name);
            kind = FolderWatchEvent::Kind::created;
        } else if (flags & (modifiedFlags | kFSEventStreamEventFlagItemCreated)) {
            kind = FolderWatchEvent::Kind::modified;
        } else {
            continue;
        }
        if (!reportChange(kind, QFile::decodeName(name)))
            return;
    }
}

} // namespace kestrovin
