#include "app/sync/SteamAccessInputs.h"

#include "app/sync/SnapshotCacheProvider.h"

#include <QCoro/QCoroFuture>

#include <stdexcept>

namespace kestrovin {

namespace {

[[noreturn]] void steamAccessMissing(const char* what)
{
    throw std::logic_error(std::string(what) + " is not connected to the library lists");
}

} // namespace

// ---- Stand-ins, removed when Steam access is connected. ----

// No account known: every list that needs one stays empty.
const ValueProvider<QString> steamIdProvider([](Ref) { return QString(); });

const AsyncProvider<LocalSteamSnapshot> localSteamSnapshotProvider(
    [](Ref) -> QCoro::Task<LocalSteamSnapshot> {
        steamAccessMissing("localSteamSnapshotProvider");
        co_return LocalSteamSnapshot{};
    });

// ---- The production inputs of the library list. ----

QCoro::Task<LibraryListService> makeLibraryListService(Ref ref)
{
    LibraryListService service;
    service.cache = ref.watch(snapshotCacheProvider);
    service.steamId = ref.watch(steamIdProvider);
    // TO CONNECT: the owned games of the current account, on the Web API client:
    //   service.fetchOwned = [client = ref.watch(steamWebApiClientProvider), steamId = service.steamId]() {
    //       return client->getOwnedGames(steamId);
    //   };
    service.fetchOwned = []() -> QCoro::Task<QList<OwnedGame>> {
        steamAccessMissing("steamWebApiClientProvider");
        co_return QList<OwnedGame>{};
    };
    QFuture<LocalSteamSnapshot> localSnapshot = ref.watchFuture(localSteamSnapshotProvider);
    service.localSnapshot = co_await localSnapshot;
    co_return service;
}

} // namespace kestrovin
