/*
 * Runs the backfill pass as an async provider. It fills a BackfillService with the cache, Steam
 * id, stats queue and callbacks built from watched providers, then waits for the local Steam
 * snapshot. It runs the backfill once and refreshes platinums, returning the count runBackfill
 * reports as confirmed.
 */
#include "app/sync/BackfillHolders.h"

#include "app/core/AppLog.h"
#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "app/steam/online/SteamClients.h"
#include "app/steam/online/SteamCommunityReaderProvider.h"
#include "app/sync/AchievementSourceHolders.h"
#include "app/sync/BackfillService.h"
#include "app/sync/SourceAnswer.h"
#include "app/sync/LibraryHolders.h"
#include "app/sync/ProgressHolders.h"
#include "app/sync/SnapshotCacheProvider.h"

#include <QCoro/QCoroFuture>

namespace kestrovin {

QCoro::Task<std::optional<QList<Achievement>>> readLocalAchievements(LocalAchievementSource source, int appId)
{
    // The resolver's local source, with its own log lines; anything but a served answer
    // means there is no local catalog for the game.
    auto fetch = source.fetch(appId);
    // The task is started first and then awaited by move.
    const SourceAnswer answer = co_await std::move(fetch);
    // Any answer that is not served, including a failure, reads as absent, not as an empty list.
    if (!answer.isServed())
        co_return std::nullopt;
    co_return QList<Achievement>(answer.achievements());
}

const AsyncProvider<int> backfillProvider([](Ref ref) -> QCoro::Task<int> {
    BackfillService service;
    service.cache = ref.watch(snapshotCacheProvider);
    service.steamId = ref.watch(steamIdProvider);
    const SteamClients clients = ref.watch(steamClientsProvider);
    service.statsQueue = ref.watch(playerStatsQueueProvider);
    const std::shared_ptr<SteamCommunityReader> reader = ref.watch(steamCommunityReaderProvider);
    const LocalAchievementSource local = ref.watch(localAchievementSourceProvider);
    // The callbacks capture copies of the reader, source and clients, so they stay usable while
    // runBackfill is suspended.
    service.communityBackoffUntil = [reader]() { return reader->backoffUntil(); };
    service.localSource = [local](int appId) { return readLocalAchievements(local, appId); };
    service.gameAchievements = [publicApi = clients.publicApi](int appId) { return publicApi->getGameAchievements(appId); };
    service.storeNames = [store = clients.store](QList<int> appIds) { return store->fetchStoreItems(std::move(appIds)); };
    // watchFuture ties this build to the snapshot provider; a new snapshot rebuilds the pass.
    QFuture<LocalSteamSnapshot> snapshot = ref.watchFuture(localSteamSnapshotProvider);
    service.localSnapshot = co_await snapshot;
    if (!ref.isCurrent())
        co_return 0; // replaced meanwhile: the new build runs the pass
    const int confirmed = co_await runBackfill(service);
    // Runs only after the whole pass has finished, against the same cache the pass wrote to.
    refreshPlatinumsAfterCompletionChange(ref, *service.cache);
    co_return confirmed;
});

} // namespace kestrovin
