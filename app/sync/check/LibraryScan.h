#pragma once

#include "app/steam/online/CommunityAchievement.h"
#include "app/steam/online/CommunityStatsReader.h"
#include "app/steam/online/GameAchievementCatalog.h"
#include "app/sync/check/GameCheckOutcome.h"
#include "app/sync/check/LibraryScanProgress.h"
#include "app/sync/check/ScanPacer.h"
#include "app/sync/cache/SnapshotCache.h"
#include "engine/async/Clock.h"
#include "engine/http/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrovin {

// One run of the library check: asks the Community stats page about every game whose
// completion was never judged, one read per second, and merges each usable answer into
// the snapshot cache with the game's catalog as the reference set. Runs on the UI
// thread; made with std::make_shared, and kept alive by scanLibrary for its run.
class LibraryScan : public std::enable_shared_from_this<LibraryScan> {
public:
    using CatalogRead = std::function<QCoro::Task<std::optional<GameAchievementCatalog>>(int appId)>;
    using NameOf = std::function<QString(int appId)>;

    static constexpr std::chrono::seconds requestSpacing{1};
    static constexpr qint64 freshness = 3600; // seconds
    static constexpr int maxAttempts = 3;
    static constexpr int maxStalls = 3;
    static constexpr int suspiciousLimit = 2;
    // The longest wait a server's retry-after may ask for.
    static constexpr std::chrono::seconds longestRetryAfter{3600};

    std::shared_ptr<SnapshotCache> cache;
    std::shared_ptr<CommunityStatsReader> communityReader;
    // The keyless catalog read (getGameAchievements of the public Web API client).
    CatalogRead getGameAchievements;
    QString steamId; // SteamID64, may be empty
    NameOf nameOf; // "" for a game not in the library list
    std::optional<int> runningAppId;
    ScanPacer requestPacer{requestSpacing};
    ScanPacer catalogPacer{requestSpacing};
    CancelToken cancelToken; // handed to every Community read
    bool cancelled = false;
    // The snapshots the plan read, by app id (none: not stored); each game's check
    // starts from its entry, so a run reads every snapshot once.
    QHash<int, std::optional<GameSnapshot>> plannedSnapshots;

    // The games to ask about: those never stored in library order, then those stored
    // without a completion of this account and not updated within the last hour,
    // oldest first. The running game is left out.
    QCoro::Task<QList<int>> planScan(QList<int> appIds);
    // Up to three Community reads of one game, 2 s and then 4 s apart (or as long as a
    // rate-limit answer asks), and what the answer means for the run.
    QCoro::Task<GameCheckOutcome> checkGame(int appId);
    // Merges a page's achievements into the stored snapshot when nothing else wrote it
    // since `stored` was read. `catalog` is the running catalog read, used with `useCatalog`.
    QCoro::Task<GameCheckOutcome> applyScanAnswer(int appId, QList<CommunityAchievement> achievements, bool useCatalog,
                                                  QFuture<std::optional<GameAchievementCatalog>> catalog,
                                                  std::optional<GameSnapshot> stored);
    // The game's catalog, or none when it could not be read (logged).
    QCoro::Task<std::optional<GameAchievementCatalog>> fetchScanCatalog(int appId);
    // A forced read of the last game that answered well: whether the stats pages still work.
    QCoro::Task<bool> probeCommunityEndpoint(std::optional<int> lastGood);
    QCoro::Task<bool> waitForScanPacer(ScanPacer& pacer);

    // Ends the run at its next step: reads in flight answer cancelled, and a wait a
    // server asked for ends at once.
    void stop();

private:
    // Sleeps `delay`, or less when the run is stopped meanwhile.
    QCoro::Task<> sleepUnlessStopped(Clock::Duration delay);
};

// The events of one run, handed to `report` in order; the last one carries a stop. When
// `report` answers false the listener is gone and the run ends without another event.
QCoro::Task<> scanLibrary(std::shared_ptr<LibraryScan> scan, QList<int> appIds,
                          std::function<bool(const LibraryScanProgress&)> report);

} // namespace kestrovin
