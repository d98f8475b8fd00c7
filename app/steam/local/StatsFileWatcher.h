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
// only a stats-file event resets that back-off. A folder that is missing or cannot be
// read when the stream starts (a fresh Steam installation, a folder restored later) is
// looked for again on the same back-off, quietly after one warning; when it comes, the
// stats files it holds count as changed. Everything runs on the UI thread's event
// loop: folder events, timers and cancellation come one at a time.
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
    bool isReattachScheduled() const { return m_reattachTimer.isActive(); }

private:
    void cancelSubscription();
    // Why the folder cannot be watched now ("missing", or the error of looking at it);
    // none when it is there.
    std::optional<QString> folderAbsence() const;
    // Attaches again after the back-off, and moves the back-off on: times 4, up to its
    // cap. Answers whether it is at the cap.
    bool scheduleReattach();
    void queueChange(int appId);
    // The stats files a folder that just came holds count as changed.
    void queueFilesAlreadyThere();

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
    // The folder was missing or unreadable at the start and has not been seen since.
    bool m_waitingForFolder = false;
};

// A watcher of the stats folder, when there is a Steam folder (the stats folder may
// come later); else none (an empty stream).
std::shared_ptr<StatsFileWatcher> openStatsChangeStream(const StatsWatchSettings& settings);

} // namespace kestrovin
