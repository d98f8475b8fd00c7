#pragma once

#include "app/steam/local/StatsWatchSettings.h"
#include "engine/async/TimerHandle.h"
#include "engine/platform/FolderWatchEvent.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrovin {

class FolderWatch;

// Watches the stats folder and reports, merged in bursts, the app ids whose user
// stats files changed. A watch the system drops is attached again after a back-off;
// a stats-file event resets that back-off. Each re-attach counts the stats files
// changed since the lost watch was attached as changed, since their events went with
// it, and says that live updates are on again.
// A folder that is missing or cannot be read (a fresh Steam installation, a folder
// restored later or made readable), or that went from its path (moved or deleted, by
// itself or with a folder above it, and maybe made again) is said once and then looked
// for quietly: on the same back-off, and at once when the nearest folder above it that
// can be watched reports the next folder of the way. When it comes, the back-off
// starts again; the first time, the games whose stats or schema files it holds count
// as changed. Everything runs on the UI thread's event loop: folder events, timers and
// cancellation come one at a time.
// A QObject only so that the folder watch's signals reach it and stop with it.
class StatsFileWatcher final : public QObject {
public:
    using Listener = std::function<void(int appId)>;

    StatsFileWatcher(QString directory, const StatsWatchSettings& settings, QObject* parent = nullptr);
    ~StatsFileWatcher() override;

    const QString& directory() const { return m_directory; }

    // Hands the stream its one listener and starts watching. Call once.
    void streamChanges(Listener listener);
    // The listener has gone: nothing more is watched, scheduled or emitted; pending
    // ids are dropped.
    void stopWatching();

    void attachWatch();
    void onStatsFileEvent(const FolderWatchEvent& event);
    void flushPendingChanges();
    void handleWatchLost(const QString& reason);

    // The app id of a user stats file's base name (any account's); none for every
    // other name, schema files included.
    static std::optional<int> appIdFromStatsFileName(const QString& baseName);

    bool isWatching() const { return m_subscription != nullptr; }
    // Waiting for the folder to be there and readable, before its first watch or after
    // it went away.
    bool isWaitingForFolder() const { return m_waitingForFolder; }
    bool isReattachScheduled() const { return m_reattachTimer.isActive(); }

private:
    void cancelSubscription();
    // Why the folder cannot be watched now ("missing", or the error of looking at it);
    // none when it is there.
    std::optional<QString> folderAbsence() const;
    // Attaches again after the back-off, and moves the back-off on: times 4, up to its
    // cap. Answers whether it is at the cap.
    bool scheduleReattach();
    // The folder is not there or cannot be read: said once, then looked for quietly.
    void waitForFolder(const QString& absence);
    void lookAgainLater();
    // The watch ended: the folder went from its path, or the watch broke.
    void onWatchEnded();
    // Watches the nearest folder above the stats folder that is there and can be
    // watched, for the next folder of the way (the stats folder itself at the end) to
    // come or change.
    void watchNearestFolderAbove();
    // A watch of a folder above, or none when it is not there (`there` says which) or
    // cannot be watched.
    std::unique_ptr<FolderWatch> openFolderAbove(const QString& folder, bool& there) const;
    void onFolderAboveChanged(const FolderWatchEvent& event);
    void onAwaitedEntryChanged();
    void onFolderAboveEnded();
    void dropFolderAboveWatch();
    void queueChange(int appId);
    // Without a time, the folder just came: the games whose stats or schema files it
    // holds count as changed. With one, the stats files modified at or after it (Unix
    // milliseconds) do.
    void queueFilesInFolder(std::optional<qint64> changedSinceMs);

    QString m_directory;
    Clock::Duration m_debounce;
    Clock::Duration m_maxWait;
    Clock::Duration m_initialBackoff;
    Clock::Duration m_maxBackoff;
    FolderWatchOpener m_watch;

    Listener m_listener;
    bool m_closed = false;
    QList<int> m_pending;
    TimerHandle m_debounceTimer;
    TimerHandle m_maxWaitTimer;
    TimerHandle m_reattachTimer;
    std::unique_ptr<FolderWatch> m_subscription;
    Clock::Duration m_backoff;
    bool m_warnedCapped = false;
    // The folder is missing, unreadable or gone from its path, and has not been watched
    // since.
    bool m_waitingForFolder = false;
    // While waiting: the watch of the nearest folder above that can be watched, and the
    // name of the entry in it that leads to the stats folder.
    std::unique_ptr<FolderWatch> m_folderAbove;
    QString m_awaitedEntry;
    // Wall time (Unix milliseconds) of the last successful attach; none before the first.
    std::optional<qint64> m_attachedAtMs;
};

// A watcher of the stats folder, when there is a Steam folder (the stats folder may
// come later); else none (an empty stream).
std::shared_ptr<StatsFileWatcher> openStatsChangeStream(const StatsWatchSettings& settings);

} // namespace kestrovin
