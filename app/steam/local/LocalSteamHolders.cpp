#include "app/steam/local/LocalSteamHolders.h"

#include "app/steam/local/SteamAccount.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/local/SteamInstallationReader.h"

namespace kestrovin {

const AsyncProvider<LocalSteamSnapshot> localSteamSnapshotProvider([](Ref ref) -> QCoro::Task<LocalSteamSnapshot> {
    // The reader is held by this frame until the scan ends.
    const std::shared_ptr<SteamInstallationReader> reader = ref.watch(steamInstallationProvider);
    auto load = reader->loadLocalSnapshot();
    LocalSteamSnapshot snapshot = co_await std::move(load);
    co_return snapshot;
});

const ValueProvider<LocalSteamUser> localSteamUserProvider([](Ref ref) {
    const std::shared_ptr<SteamInstallationReader> reader = ref.watch(steamInstallationProvider);
    return LocalSteamUser{reader.get(), toAccountId(ref.watch(steamIdProvider))};
});

} // namespace kestrovin
