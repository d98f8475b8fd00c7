/*
 * Wires the library check into the app state: a factory for each run's scan, the controller's
 * provider and the refresh at a run's end. The factory provider watches the cache, Steam clients,
 * account and running game, so a change to any of them rebuilds the factory. refreshAfterScan
 * invalidates each written game's progress before handing on to the platinum refresh.
 */
#include "app/sync/check/LibraryCheckHolders.h"

#include "app/steam/local/RunningGameHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/online/SteamClients.h"
#include "app/steam/online/SteamCommunityReaderProvider.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/sync/progress/ProgressHolders.h"
#include "app/sync/cache/SnapshotCacheProvider.h"
#include "engine/state/Container.h"

namespace kestrovin {

const ValueProvider<LibraryScanFactory> libraryScanFactoryProvider([](Ref ref) -> LibraryScanFactory {
    std::shared_ptr<SnapshotCache> cache = ref.watch(snapshotCacheProvider);
    std::shared_ptr<SteamPublicApiClient> publicApi = ref.watch(steamClientsProvider).publicApi;
    QString steamId = ref.watch(steamIdProvider);
    const AsyncValue<std::optional<int>> running = ref.watch(runningAppIdProvider);
    // A running game still loading or failed counts as none.
    std::optional<int> runningAppId = running.hasValue() ? running.value() : std::nullopt;
    return [ref, cache, publicApi, steamId, runningAppId](LibraryScan::NameOf nameOf) {
        auto scan = std::make_shared<LibraryScan>();
        scan->cache = cache;
        // Read rather than watched, so a reader change does not rebuild the factory.
        scan->communityReader = ref.read(steamCommunityReaderProvider);
        // The lambda holds its own share of the client, keeping it alive for the scan.
        scan->getGameAchievements = [publicApi](int appId) { return publicApi->getGameAchievements(appId); };
        scan->steamId = steamId;
        scan->nameOf = std::move(nameOf);
        scan->runningAppId = runningAppId;
        return scan;
    };
});

const NotifierProvider<LibraryCheckController> libraryCheckProvider;

const ValueProvider<ChangedGameRefresh> changedGameRefreshProvider([](Ref) -> ChangedGameRefresh {
    // A game the scan wrote shows its new count on its next read.
    return [](const Ref& ref, int appId) { ref.invalidate(cachedProgressProvider(appId)); };
});

void refreshAfterScan(const Ref& ref, const SnapshotCache& cache, const QSet<int>& changedAppIds)
{
    // A ref that is no longer current refreshes nothing, not even the platinum list.
    if (!ref.isCurrent())
        return;
    if (!changedAppIds.isEmpty()) {
        const ChangedGameRefresh refresh = ref.read(changedGameRefreshProvider);
        for (const int appId : changedAppIds)
            refresh(ref, appId);
    }
    refreshPlatinumsAfterCompletionChange(ref, cache);
}

} // namespace kestrovin
