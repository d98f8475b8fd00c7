#include "app/steam/local/StatsFileWatcher.h"

#include "app/core/AppLog.h"
#include "app/steam/local/FileSystemError.h"
#include "app/steam/local/LocalSnapshotBuilder.h"
#include "app/steam/local/SteamFileAccess.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "engine/platform/FolderWatch.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpressionMatch>

#include <exception>
#include <system_error>

namespace kestrovin {

namespace {

const QString statsFolderMissingText = QStringLiteral("is missing");
const QString statsFolderGoneText = QStringLiteral("was moved or deleted");

// The files of the folder a re-attach finds changed since the lost watch was attached:
// their times come from the file system, and a coarse file time (whole seconds on
// some volumes) may lie a little before the moment it was written.
constexpr qint64 fileTimeSlackMs = 2000;

// Why a folder watch could not be opened, when the reason is the folder's own state
// (not there, or not readable by this user) rather than the watch; else none.
std::optional<QString> folderStateIn(const std::exception& error)
{
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    if (!system)
        return std::nullopt;
    const std::error_code code = system->code();
    if (code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory)
        return statsFolderMissingText;
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted
        || code == std::errc::too_many_symbolic_link_levels)
        return QStringLiteral("cannot be read (") + QString::fromLocal8Bit(code.message()) + QLatin1Char(')');
    return std::nullopt;
}

// The app id a file name gives by one of the stats folder's name patterns.
std::optional<int> appIdInFileName(const QRegularExpression& pattern, const QString& baseName)
{
    const QRegularExpressionMatch match = pattern.match(baseName);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int appId = match.captured(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return appId;
}

// Whether a file was modified at or after `sinceMs` (Unix milliseconds); a file that
// cannot be looked at is not.
bool modifiedSince(const QString& file, qint64 sinceMs)
{
    try {
        const std::optional<QDateTime> modified = steamFileModified(file);
        return modified && modified->toMSecsSinceEpoch() >= sinceMs;
    } catch (const FileSystemError&) {
        return false;
    }
}

// Stops a watch from reporting to `receiver` and deletes it. Usually called from one of
// the watch's own signals, which allows deleting it.
void dropWatch(std::unique_ptr<FolderWatch>& watch, QObject* receiver)
{
    if (auto dropped = std::exchange(watch, nullptr))
        dropped->disconnect(receiver);
}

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
    dropFolderAboveWatch();
}

void StatsFileWatcher::streamChanges(Listener listener)
{
    m_listener = std::move(listener);
    if (const std::optional<QString> absence = folderAbsence()) {
        waitForFolder(*absence);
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
    dropFolderAboveWatch();
    m_pending.clear();
    m_listener = nullptr;
}

void StatsFileWatcher::attachWatch()
{
    m_reattachTimer.cancel();
    if (m_closed)
        return;
    if (m_waitingForFolder && folderAbsence()) {
        lookAgainLater();
        return;
    }
    std::unique_ptr<FolderWatch> watch;
    try {
        watch = m_watch(m_directory);
    } catch (const std::exception& error) {
        // A folder that is not there or cannot be read is waited for like a missing
        // one, before its first watch as after a lost one: that is a state of the
        // folder, not a failing watch.
        if (const std::optional<QString> absence = folderStateIn(error)) {
            waitForFolder(*absence);
            return;
        }
        handleWatchLost(QStringLiteral("watch() failed: ") + QString::fromLocal8Bit(error.what()));
        return;
    }
    connect(watch.get(), &FolderWatch::changed, this, &StatsFileWatcher::onStatsFileEvent);
    connect(watch.get(), &FolderWatch::failed, this,
            [this](const QString& message) { handleWatchLost(QStringLiteral("watch error: ") + message); });
    connect(watch.get(), &FolderWatch::ended, this, &StatsFileWatcher::onWatchEnded);
    m_subscription = std::move(watch);

    // Listed once the new watch runs, so that a file written meanwhile is seen by one
    // or the other (or both: an id waiting is not queued twice).
    const std::optional<qint64> lostWatchAttachedAt = m_attachedAtMs;
    // Compared with the files' times, so the system's wall time, not the Clock's.
    m_attachedAtMs = QDateTime::currentMSecsSinceEpoch();
    if (std::exchange(m_waitingForFolder, false)) {
        dropFolderAboveWatch();
        // The folder came, or came back: a folder of its own, not a watch that keeps
        // failing, so the back-off starts again. A watch that fails again at once on
        // a folder that stays climbs it as before.
        m_backoff = m_initialBackoff;
        m_warnedCapped = false;
        if (!lostWatchAttachedAt) {
            logInfo(QStringLiteral("[steam] stats folder %1 is there now — live updates are on").arg(m_directory));
            queueFilesInFolder(std::nullopt);
            return;
        }
    }
    if (lostWatchAttachedAt) {
        logInfo(QStringLiteral("[steam] stats folder %1 is watched again — live updates are on again").arg(m_directory));
        queueFilesInFolder(*lostWatchAttachedAt - fileTimeSlackMs);
    }
}

void StatsFileWatcher::onWatchEnded()
{
    if (!m_subscription || !m_subscription->folderWentAway()) {
        handleWatchLost(QStringLiteral("watch closed"));
        return;
    }
    // Moved away or deleted, alone or with a folder above it: whatever is at its path
    // now is another folder, or none. It is waited for like a missing one, and watched
    // as soon as it is there (at once when it is there already).
    cancelSubscription();
    waitForFolder(statsFolderGoneText);
    // Made again already, with no event left to tell: watched at once.
    if (m_waitingForFolder && !folderAbsence())
        attachWatch();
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

void StatsFileWatcher::waitForFolder(const QString& absence)
{
    if (!m_waitingForFolder) {
        // Like a lost watch, but a state of the folder (Steam makes it when a game
        // first records stats; a user or Steam may move, delete or make it again):
        // one line, then quiet looks until it comes.
        m_waitingForFolder = true;
        if (!m_attachedAtMs) {
            const QString line =
                QStringLiteral("[steam] stats folder %1 %2 — live updates are off until it comes").arg(m_directory, absence);
            // Missing is how a fresh installation starts; unreadable is worth a warning.
            if (absence == statsFolderMissingText)
                logInfo(line);
            else
                logWarning(line);
        } else {
            logWarning(QStringLiteral("[steam] stats folder %1 %2 — live updates are off until it is back")
                           .arg(m_directory, absence));
        }
    }
    lookAgainLater();
}

void StatsFileWatcher::lookAgainLater()
{
    scheduleReattach();
    watchNearestFolderAbove();
}

void StatsFileWatcher::watchNearestFolderAbove()
{
    // Climbs past folders that are not there, and past those that are but cannot be
    // watched (not readable by this user): the folder above such a one reports it
    // changing (made readable) by its name.
    QString entry = QFileInfo(m_directory).fileName();
    QString above = QFileInfo(m_directory).path();
    bool entryThere = QFileInfo::exists(m_directory);
    for (;;) {
        if (m_folderAbove && !m_folderAbove->hasEnded() && m_folderAbove->folder() == above) {
            m_awaitedEntry = entry;
            return;
        }
        bool aboveThere = false;
        if (std::unique_ptr<FolderWatch> watch = openFolderAbove(above, aboveThere)) {
            dropFolderAboveWatch();
            connect(watch.get(), &FolderWatch::changed, this, &StatsFileWatcher::onFolderAboveChanged);
            connect(watch.get(), &FolderWatch::ended, this, &StatsFileWatcher::onFolderAboveEnded);
            m_folderAbove = std::move(watch);
            m_awaitedEntry = entry;
            break;
        }
        const QString further = QFileInfo(above).path();
        if (further == above) {
            dropFolderAboveWatch();
            return; // nothing above can be watched: the back-off's looks go on alone
        }
        entry = QFileInfo(above).fileName();
        entryThere = aboveThere;
        above = further;
    }
    // The next folder of the way may have come while the watch was being opened, with
    // no event for it; each time this goes one folder further down, so it ends.
    if (!entryThere && QFileInfo::exists(above + QLatin1Char('/') + entry))
        onAwaitedEntryChanged();
}

std::unique_ptr<FolderWatch> StatsFileWatcher::openFolderAbove(const QString& folder, bool& there) const
{
    try {
        there = steamFolderExists(folder);
        if (!there)
            return nullptr;
        return m_watch(folder);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void StatsFileWatcher::onFolderAboveChanged(const FolderWatchEvent& event)
{
    if (m_waitingForFolder && event.fileName() == m_awaitedEntry)
        onAwaitedEntryChanged();
}

void StatsFileWatcher::onAwaitedEntryChanged()
{
    // A folder of the way came or changed (then the watch moves down to it, if it can
    // be watched), or the stats folder itself did (made readable, say): then it is
    // watched at once.
    if (folderAbsence()) {
        watchNearestFolderAbove();
        return;
    }
    attachWatch();
}

void StatsFileWatcher::onFolderAboveEnded()
{
    const bool wentAway = m_folderAbove && m_folderAbove->folderWentAway();
    dropFolderAboveWatch();
    // Moved or deleted itself, it is looked for again from above; a watch that broke
    // is left to the back-off's looks, so that it is not opened again and again.
    if (wentAway && m_waitingForFolder && !m_closed)
        watchNearestFolderAbove();
}

void StatsFileWatcher::dropFolderAboveWatch()
{
    dropWatch(m_folderAbove, this);
}

void StatsFileWatcher::queueFilesInFolder(std::optional<qint64> changedSinceMs)
{
    QStringList files;
    try {
        files = listSteamFolderFiles(m_directory);
    } catch (const FileSystemError&) {
        return; // the watch's own failure says the rest
    }
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        if (const std::optional<int> appId = appIdFromStatsFileName(name)) {
            if (!changedSinceMs || modifiedSince(file, *changedSinceMs))
                queueChange(*appId);
        } else if (!changedSinceMs) {
            if (const std::optional<int> schemaAppId = appIdInFileName(schemaFileNamePattern(), name))
                queueChange(*schemaAppId);
        }
    }
}

std::optional<int> StatsFileWatcher::appIdFromStatsFileName(const QString& baseName)
{
    return appIdInFileName(statsFileNamePattern(), baseName);
}

void StatsFileWatcher::cancelSubscription()
{
    dropWatch(m_subscription, this);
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
