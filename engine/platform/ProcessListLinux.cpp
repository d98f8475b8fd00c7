#include "engine/platform/ProcessListLinux.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace kestrovin {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Process folders are named by the decimal pid alone; anything else under the root
// ("self", "sys", "1234-task", ...) is not a process.
std::optional<long> pidFromName(const char* name)
{
    if (*name == '\0')
        return std::nullopt;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return std::nullopt;
    }
    errno = 0;
    const long pid = std::strtol(name, nullptr, 10);
    if (errno != 0 || pid <= 0)
        return std::nullopt;
    return pid;
}

// The target of the link, or nothing when the process has gone, has no executable
// (kernel threads) or is not ours to look at.
std::optional<QByteArray> readExecutableLink(const QByteArray& linkPath)
{
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(linkPath.constData(), buffer.data(), size_t(buffer.size()));
        if (length < 0)
            return std::nullopt;
        // readlink cuts long targets short without saying so: a full buffer may be a cut one.
        if (length < buffer.size()) {
            buffer.truncate(length);
            return buffer;
        }
        if (buffer.size() >= (1 << 20))
            return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

ProcessListLinux::ProcessListLinux(QByteArray procRoot)
    : m_procRoot(std::move(procRoot))
{
}

QStringList ProcessListLinux::listProcessPaths() const
{
    std::unique_ptr<DIR, DirCloser> dir(::opendir(m_procRoot.constData()));
    if (!dir) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot list the processes in " + m_procRoot.toStdString());
    }

    std::vector<long> pids;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (const auto pid = pidFromName(entry->d_name))
            pids.push_back(*pid);
    }
    if (errno != 0) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot list the processes in " + m_procRoot.toStdString());
    }
    dir.reset();
    std::sort(pids.begin(), pids.end());

    // The kernel marks the link of an executable that was removed or replaced while
    // running; the path the process was started from is what callers match against.
    static const QByteArray deletedSuffix = QByteArrayLiteral(" (deleted)");

    QStringList paths;
    paths.reserve(qsizetype(pids.size()));
    for (const long pid : pids) {
        const QByteArray linkPath = m_procRoot + '/' + QByteArray::number(qlonglong(pid)) + "/exe";
        std::optional<QByteArray> target = readExecutableLink(linkPath);
        if (!target || target->isEmpty())
            continue;
        if (target->endsWith(deletedSuffix))
            target->chop(deletedSuffix.size());
        paths.append(QString::fromUtf8(*target));
    }
    return paths;
}

} // namespace kestrovin
