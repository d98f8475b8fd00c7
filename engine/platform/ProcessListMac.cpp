#include "engine/platform/ProcessListMac.h"

#include <libproc.h>

#include <cstdint>
#include <new>
#include <vector>

namespace kestrovin {

namespace {

// proc_pidpath never writes more than this (4 × MAXPATHLEN).
constexpr int pathBufferSize = 4096;
constexpr int initialPidCapacity = 1024;

} // namespace

QStringList ProcessListMac::listProcessPaths() const
{
    // The listing reports how many ids it wrote, not how many there are: a full buffer
    // may have been cut short, so it is tried again with twice the room until one fits.
    std::vector<int32_t> pids;
    int capacity = initialPidCapacity;
    int count = 0;
    for (;;) {
        if (capacity > (1 << 24))
            throw std::bad_alloc();
        pids.assign(size_t(capacity), 0);
        count = proc_listallpids(pids.data(), int(pids.size() * sizeof(int32_t)));
        // No process listed (or a listing that failed) reads as a machine where no game
        // runs, as on Linux: the look finds nothing rather than failing.
        if (count < 1)
            return {};
        if (count < capacity)
            break;
        capacity *= 2;
    }

    std::vector<char> path(pathBufferSize);
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int32_t pid = pids[size_t(i)];
        if (pid <= 0)
            continue;
        // Zero or less: the process has gone or is not ours to look at.
        const int length = proc_pidpath(pid, path.data(), uint32_t(path.size()));
        if (length <= 0)
            continue;
        paths.append(QString::fromUtf8(path.data(), qsizetype(length)));
    }
    return paths;
}

} // namespace kestrovin
