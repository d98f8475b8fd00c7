#include "app/steam/local/LocalSteamHolders.h"

#include "app/core/AppLog.h"
#include "app/steam/local/StatsWatchHolders.h"
#include "app/steam/local/SteamAccount.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/local/SteamInstallationReader.h"

#include <exception>

namespace kestrovin {

namespace {

// The next change the stats watcher reports builds the snapshot again.
void scanAgainOnStatsChange(const Ref& ref)
{
    ref.listen(statsFileChangesProvider, [ref](const AsyncValue<int>& changed) {
        if (changed.hasValue())
            ref.invalidateSelf();
    });
}

} // namespace

const AsyncProvider<LocalSteamSnapshot> localSteamSnapshotProvider([](Ref ref) -> QCoro::Task<LocalSteamSnapshot> {
    // The reader is held by this frame until the scan ends.
    const std::shared_ptr<SteamInstallationReader> reader = ref.watch(steamInstallationProvider);
    std::exception_ptr failure;
    try {
        auto load = reader->loadLocalSnapshot();
        LocalSteamSnapshot snapshot = co_await std::move(load);
        // A scan without local stats had no stats folder it could read (none yet, or
        // one that cannot be read) or an empty one. The watcher reports the files of a
        // folder that comes later (a first game played, a repaired appcache, a folder
        // made readable), and that scans again.
        if (snapshot.schemaAchievementCounts.isEmpty() && snapshot.statsFiles.isEmpty() && ref.isCurrent())
            scanAgainOnStatsChange(ref);
        co_return snapshot;
    } catch (...) {
        failure = std::current_exception();
    }
    // A scan that fails altogether fails the snapshot. The failure is said once per build,
    // and the next change the stats watcher reports scans again, so a repaired folder is
    // seen without a restart; a caller that invalidates this holder (the content refresh)
    // does the same.
    if (ref.isCurrent()) {
        logWarning(QStringLiteral("[steam] the local snapshot could not be built: ") + describeError(failure));
        scanAgainOnStatsChange(ref);
    }
    std::rethrow_exception(failure);
});

const ValueProvider<LocalSteamUser> localSteamUserProvider([](Ref ref) {
    const std::shared_ptr<SteamInstallationReader> reader = ref.watch(steamInstallationProvider);
    return LocalSteamUser{reader.get(), toAccountId(ref.watch(steamIdProvider))};
});

} // namespace kestrovin
