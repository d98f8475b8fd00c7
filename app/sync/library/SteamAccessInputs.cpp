/*
 * Gathers the library list's inputs from watched holders, so a change in any one of them builds
 * the service again.
 */
#include "app/sync/library/SteamAccessInputs.h"

#include "app/steam/local/SteamInstallationReader.h"
#include "app/steam/online/SteamClients.h"
#include "app/sync/cache/SnapshotCacheProvider.h"

#include <QCoro/QCoroFuture>

namespace kestrovin {

QCoro::Task<LibraryListService> makeLibraryListService(Ref ref)
{
    LibraryListService service;
    service.cache = ref.watch(snapshotCacheProvider);
    service.steamId = ref.watch(steamIdProvider);
    // Captures the client and the Steam id by value, so each service asks with the account it was
    // built for.
    service.fetchOwned = [client = ref.watch(steamWebApiClientProvider), steamId = service.steamId]() {
        return client->getOwnedGames(steamId);
    };
    QFuture<LocalSteamSnapshot> localSnapshot = ref.watchFuture(localSteamSnapshotProvider);
    service.localSnapshot = co_await localSnapshot;
    co_return service;
}

} // namespace kestrovin
