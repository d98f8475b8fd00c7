#pragma once

#include "app/core/model/Achievement.h"
#include "app/steam/local/LocalSteamSnapshot.h"
#include "app/steam/online/GameAchievementCatalog.h"
#include "app/steam/online/StoreItem.h"
#include "app/sync/progress/PlayerStatsQueue.h"
#include "app/sync/cache/SnapshotCache.h"
#include "app/sync/cache/SnapshotMerge.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrovin {

// What one pass of the backfill works with; made by each build of backfillProvider.
struct BackfillService {
    std::shared_ptr<SnapshotCache> cache;
    std::shared_ptr<PlayerStatsQueue> statsQueue;
    // The end of the Community reader's back-off (Unix ms) while it lies in the future.
    std::function<std::optional<qint64>()> communityBackoffUntil;
    // The account's achievements of one game from Steam's files on disk, in catalog
    // order; none when the files do not serve the game. May fail on a read error.
    std::function<QCoro::Task<std::optional<QList<Achievement>>>(int appId)> localSource;
    // The public catalog of a game; none when Steam has none.
    std::function<QCoro::Task<std::optional<GameAchievementCatalog>>(int appId)> gameAchievements;
    // The store items of many apps in one call.
    std::function<QCoro::Task<QHash<int, StoreItem>>(QList<int> appIds)> storeNames;
    LocalSteamSnapshot localSnapshot;
    QString steamId;
};

// Games in a batch of the backfill: they run together and share the stats queue.
inline constexpr int backfillBatchSize = 3;

// One pass: every game that looks finished but carries no proof for the account is
// read again and written; answers how many are now confirmed complete.
QCoro::Task<int> runBackfill(BackfillService service);
// The app ids that look finished (local stats file, or a cached snapshot) and are not
// verified for the account, ascending.
QCoro::Task<QList<int>> backfillCandidates(BackfillService service);
// App id to store name, only non-empty names. The store is asked for 50 ids at a time,
// one request after another; the ids of a request that fails get no name.
QCoro::Task<QHash<int, QString>> storeNamesForBackfill(BackfillService service, QList<int> appIds);
// True when the game now carries a completion. Never throws.
QCoro::Task<bool> backfillGame(BackfillService service, int appId, QString name);
// Writes the list and reads it back: true when the stored snapshot has a completion.
QCoro::Task<bool> writeVerifiedSnapshot(BackfillService service, bool sticky, int appId, ReferenceNames referenceNames,
                                        QString source, QString name, QList<Achievement> achievements);

} // namespace kestrovin
