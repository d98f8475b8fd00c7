#include "app/steam/local/LocalSteamHolders.h"

#include "app/core/AppLog.h"
#include "app/steam/local/FileSystemError.h"
#include "app/steam/local/SteamFileAccess.h"
#include "app/steam/local/StatsWatchHolders.h"
#include "app/steam/local/SteamAccount.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/local/SteamInstallationReader.h"

#include <exception>

namespace kestrovin {

namespace {

// Whether the installation has a Steam folder but its stats folder is not there (or
// cannot be looked at) now.
bool statsFolderAbsentFrom(SteamInstallationReader& reader)
{
    const std::optional<QString> statsDir = reader.locateStatsDir();
    if (!statsDir)
        return false;
    try {
        return !steamFolderExists(*statsDir);
    } catch (const FileSystemError&) {
        return true;
    }
}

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
    // Without a stats folder the scan knows no schemas. The watcher reports the stats
    // files of a folder that comes later (a first game played, a repaired appcache),
    // and that scans again.
    const bool withoutStatsFolder = statsFolderAbsentFrom(*reader);
    std::exception_ptr failure;
    try {
        auto load = reader->loadLocalSnapshot();
        LocalSteamSnapshot snapshot = co_await std::move(load);
        if (withoutStatsFolder && ref.isCurrent())
            scanAgainOnStatsChange(ref);
        co_return snapshot;
    } catch (...) {
        failure = std::current_exception();
    }
    // A folder that cannot be listed fails the whole scan (its error names the path). The
    // failure is said once per build, and the next change the stats watcher reports
    // scans again, so a repaired folder is seen without a restart; a caller that
    // invalidates this holder (the content refresh) does the same.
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
