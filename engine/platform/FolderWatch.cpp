/*
 * Keeps the watched folder's path and turns the platform's findings into signals with full paths.
 * It latches the end so that no signal follows ended(). open() picks the platform's implementation
 * when the program is built.
 */
#include "engine/platform/FolderWatch.h"

#include <QPointer>

#if defined(__APPLE__)
#include "engine/platform/FolderWatchMac.h"
#else
#include "engine/platform/FolderWatchLinux.h"
#endif

namespace kestrovin {

FolderWatch::FolderWatch(QString folder, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
    // Trailing slashes go, but a lone "/" stays, so that names join with a single slash.
    while (m_folder.size() > 1 && m_folder.endsWith(QLatin1Char('/')))
        m_folder.chop(1);
}

FolderWatch::~FolderWatch() = default;

std::unique_ptr<FolderWatch> FolderWatch::open(const QString& folder)
{
#if defined(__APPLE__)
    return std::make_unique<FolderWatchMac>(folder);
#else
    return std::make_unique<FolderWatchLinux>(folder);
#endif
}

bool FolderWatch::reportChange(FolderWatchEvent::Kind kind, const QString& name)
{
    if (m_ended)
        return true;
    const QString path = m_folder == QLatin1String("/") ? m_folder + name : m_folder + QLatin1Char('/') + name;
    // A slot may delete the watch; the guard then turns null, and false tells the caller to stop.
    QPointer<FolderWatch> self(this);
    emit changed(FolderWatchEvent{kind, path});
    return !self.isNull();
}

bool FolderWatch::reportFailure(const QString& message)
{
    if (m_ended)
        return true;
    QPointer<FolderWatch> self(this);
    emit failed(message);
    return !self.isNull();
}

bool FolderWatch::reportEnd(EndCause cause)
{
    if (m_ended)
        return true;
    m_ended = true;
    m_endCause = cause;
    QPointer<FolderWatch> self(this);
    emit ended();
    return !self.isNull();
}

} // namespace kestrovin
