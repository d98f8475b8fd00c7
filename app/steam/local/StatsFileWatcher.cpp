#include "app/steam/local/StatsFileWatcher.h"

#include "app/core/AppLog.h"
#include "app/steam/local/FileSystemError.h"
#include "app/steam/local/LocalSnapshotBuilder.h"
#include "app/steam/local/SteamFileAccess.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "engine/platform/FolderWatch.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpressionMatch>

#include <exception>

namespace kestrovin {

namespace {

const QString statsFolderMissingText = QStringLiteral("is missing");

} // namespace

StatsFileWatcher::StatsFileWatcher(QString directory, const StatsWatchSettings& settings, QObject* parent)
    : QObject(parent)
    , m_directory(std::move(directory))
    , m_debounce(settings.debounce)
    , m_maxWait(settings.maxWait)
    , m_initialBackoff(settings.initialBackoff)
    , m_maxBackoff(settings.maxBackoff)
    , m_watch(settings.watch)
    , m_backoff(settings.initialBackoff)
{
}

StatsFileWatcher::~StatsFileWatcher()
{
    cancelSubscription();
}

void StatsFileWatcher::streamChanges(Listener listener)
{
    m_listener = std::move(listener);
    if (const std::optional<QString> absence = folderAbsence()) {
        // Like a lost watch, but expected (Steam makes the folder when a game first
        // records stats): one line, then quiet retries until it comes.
        m_waitingForFolder = true;
        const QString line =
            QStringLiteral("[steam] stats folder %1 %2 — live updates are off until it comes").arg(m_directory, *absence);
        // Missing is how a fresh installation starts; unreadable is worth a warning.
        if (*absence == statsFolderMissingText)
            logInfo(line);
        else
            logWarning(line);
        scheduleReattach();
        return;
    }
    attachWatch();
}

void StatsFileWatcher::stopWatching()
{
    m_closed = true;
    m_debounceTimer.cancel();
    m_maxWaitTimer.cancel();
    m_reattachTimer.cancel();
    cancelSubscription();
    m_pending.clear();
    m_listener = nullptr;
}

void StatsFileWatcher::attachWatch()
{
    m_reattachTimer.cancel();
    if (m_closed)
        return;
    if (m_waitingForFolder) {
        if (folderAbsence()) {
            scheduleReattach();
            return;
        }
        m_waitingForFolder = false;
        m_backoff = m_initialBackoff;
        logInfo(QStringLiteral("[steam] stats folder %1 is there now — live updates are on").arg(m_directory));
        queueFilesAlreadyThere();
    }
    std::unique_ptr<FolderWatch> watch;
    try {
        watch = m_watch(m_directory);
    } catch (const std::exception& error) {
        handleWatchLost(QStringLiteral("watch() failed: ") + QString::fromLocal8Bit(error.what()));
        return;
    }
    connect(watch.get(), &FolderWatch::changed, this, &StatsFileWatcher::onStatsFileEvent);
    connect(watch.get(), &FolderWatch::failed, this,
            [this](const QString& message) { handleWatchLost(QStringLiteral("watch error: ") + message); });
    connect(watch.get(), &FolderWatch::ended, this, [this] { handleWatchLost(QStringLiteral("watch closed")); });
    m_subscription = std::move(watch);
}

void StatsFileWatcher::onStatsFileEvent(const FolderWatchEvent& event)
{
    const std::optional<int> appId = appIdFromStatsFileName(event.fileName());
    if (!appId)
        return;
    m_backoff = m_initialBackoff;
    m_warnedCapped = false;
    queueChange(*appId);
}

void StatsFileWatcher::queueChange(int appId)
{
    if (!m_pending.contains(appId))
        m_pending.append(appId);
    Clock& clock = Clock::current();
    // The timers are owned here, so their callbacks never outlive this watcher.
    m_debounceTimer = clock.singleShot(m_debounce, [this] { flushPendingChanges(); });
    if (!m_maxWaitTimer.isActive())
        m_maxWaitTimer = clock.singleShot(m_maxWait, [this] { flushPendingChanges(); });
}

void StatsFileWatcher::flushPendingChanges()
{
    m_debounceTimer.cancel();
    m_maxWaitTimer.cancel();
    const QList<int> pending = std::exchange(m_pending, {});
    // A listener may cancel the stream, and so drop this watcher, while it hears an id.
    QPointer<StatsFileWatcher> self(this);
    for (const int appId : pending) {
        if (!self || m_closed || !m_listener)
            return;
        const Listener listener = m_listener;
        listener(appId);
    }
}

void StatsFileWatcher::handleWatchLost(const QString& reason)
{
    if (m_closed || m_reattachTimer.isActive())
        return;
    logWarning(QStringLiteral("[steam] stats watch lost (") + reason + QStringLiteral(") — re-attaching in %1ms")
                                                                          .arg(m_backoff.count()));
    cancelSubscription();
    if (scheduleReattach() && !m_warnedCapped) {
        m_warnedCapped = true;
        logError(QStringLiteral("[steam] stats watch keeps failing — live updates are on the timer only"));
    }
}

bool StatsFileWatcher::scheduleReattach()
{
    m_reattachTimer = Clock::current().singleShot(m_backoff, [this] { attachWatch(); });
    const Clock::Duration next = m_backoff * 4;
    if (next < m_maxBackoff) {
        m_backoff = next;
        return false;
    }
    m_backoff = m_maxBackoff;
    return true;
}

std::optional<QString> StatsFileWatcher::folderAbsence() const
{
    try {
        if (steamFolderExists(m_directory))
            return std::nullopt;
        return statsFolderMissingText;
    } catch (const FileSystemError& error) {
        return QStringLiteral("cannot be read (") + error.reason() + QLatin1Char(')');
    }
}

void StatsFileWatcher::queueFilesAlreadyThere()
{
    QStringList files;
    try {
        files = listSteamFolderFiles(m_directory);
    } catch (const FileSystemError&) {
        return; // the watch's own failure says the rest
    }
    for (const QString& file : files) {
        if (const std::optional<int> appId = appIdFromStatsFileName(QFileInfo(file).fileName()))
            queueChange(*appId);
    }
}

std::optional<int> StatsFileWatcher::appIdFromStatsFileName(const QString& baseName)
{
    const QRegularExpressionMatch match = statsFileNamePattern().match(baseName);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int appId = match.captured(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return appId;
}

void StatsFileWatcher::cancelSubscription()
{
    // Usually called from one of the watch's own signals, which allows deleting it;
    // disconnected first so that it reports nothing more to this watcher.
    if (auto watch = std::exchange(m_subscription, nullptr))
        watch->disconnect(this);
}

std::shared_ptr<StatsFileWatcher> openStatsChangeStream(const StatsWatchSettings& settings)
{
    const std::optional<QString> statsDir =
        settings.installation ? settings.installation->locateStatsDir() : std::nullopt;
    if (!statsDir)
        return nullptr;
    return std::make_shared<StatsFileWatcher>(*statsDir, settings);
}

} // namespace kestrovin
