#pragma once

#include "app/core/model/OwnedGame.h"
#include "app/steam/local/LocalSteamSnapshot.h"
#include "app/sync/progress/CachedProgress.h"
#include "app/sync/progress/GameProgress.h"
#include "app/sync/progress/PlayerStatsQueue.h"
#include "app/sync/progress/ProgressRefreshResult.h"
#include "app/sync/progress/ProgressWithStaleness.h"
#include "app/sync/cache/SnapshotCache.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kestrovin {

// What the progress of every game is computed from. A value: each holder build keeps
// its own copy (the lists inside are shared, not copied).
struct ProgressReader {
    QString steamId;
    std::shared_ptr<SnapshotCache> cache;
    std::shared_ptr<PlayerStatsQueue> statsQueue;
    LocalSteamSnapshot localSnapshot;
    // The library list, for the name of a game written by a refresh.
    QFuture<QList<OwnedGame>> ownedGames;
};

// A stored snapshot is stale at this age; an approximate count once its stats file is
// this old (the game has gone quiet, so the network list is worth reading).
inline constexpr qint64 snapshotStaleAfterSeconds = 600;
inline constexpr qint64 approximateStaleAfterSeconds = 300;

// The progress known without a request; none when there is neither a snapshot nor a
// stats file for the game.
QCoro::Task<std::optional<CachedProgress>> readCachedProgress(ProgressReader reader, int appId);
bool isProgressStale(const CachedProgress& cached);
// The cached progress and whether it is stale; when nothing at all is known, one read
// is made at once and waited for.
QCoro::Task<ProgressWithStaleness> progressWithStaleness(ProgressReader reader, int appId);
// Reads the player stats through the queue and writes them to the cache. None when no
// stats came, or when another writer stored the game while they were being read.
QCoro::Task<std::optional<ProgressRefreshResult>> refreshProgress(ProgressReader reader, int appId);
// The refresh behind shown progress: true when the holder should rebuild (a different
// progress was written). Never throws.
QCoro::Task<bool> refreshProgressInBackground(ProgressReader reader, int appId, GameProgress shown);

} // namespace kestrovin
