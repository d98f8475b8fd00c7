#include "app/sync/library/LibraryHolders.h"

#include "app/sync/library/LibraryList.h"
#include "app/sync/library/OwnedGamesRetry.h"
#include "app/sync/library/PlatinumList.h"
#include "app/sync/cache/SnapshotCacheProvider.h"
#include "app/sync/cache/SnapshotScan.h"
#include "app/sync/library/SteamAccessInputs.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace kestrovin {

namespace {

// Runs beside the build that showed the stored list; when it stored a different
// list, that build (if still the current one) is replaced by one that shows it.
QCoro::Task<> refreshThenRebuild(Ref ref, LibraryListService service, QList<OwnedGame> shown)
{
    const bool rebuild = co_await refreshLibraryInBackground(std::move(service), std::move(shown));
    if (rebuild && ref.isCurrent())
        ref.invalidateSelf();
}

} // namespace

const AsyncProvider<LibraryListService> libraryListServiceProvider(makeLibraryListService);

const ValueProvider<std::shared_ptr<OwnedGamesRetry>> ownedGamesRetryProvider(
    [](Ref) { return std::make_shared<OwnedGamesRetry>(); });

const AsyncProvider<QList<OwnedGame>> libraryGamesProvider([](Ref ref) -> QCoro::Task<QList<OwnedGame>> {
    QFuture<LibraryListService> serviceFuture = ref.watchFuture(libraryListServiceProvider);
    const LibraryListService service = co_await serviceFuture;
    if (!ref.isCurrent())
        co_return QList<OwnedGame>(); // replaced meanwhile: this build is dropped, so no request
    LibraryGamesLoad load;
    try {
        load = co_await loadLibraryGames(service);
    } catch (...) {
        // Nothing to show without the owned games: they are asked for again as well.
        if (ref.isCurrent())
            ref.read(ownedGamesRetryProvider)->arm(ref, service);
        throw;
    }
    if (load.cachedOwned && ref.isCurrent())
        refreshThenRebuild(ref, service, *load.cachedOwned);
    if (load.ownedMissing && ref.isCurrent())
        ref.read(ownedGamesRetryProvider)->arm(ref, service);
    co_return std::move(load.games);
});

const ValueFamily<QString> gameNameProvider([](Ref ref, int appId) {
    // The local snapshot kept from an earlier build counts, so an installed game's name
    // does not blink while it is scanned again. The library list counts only while it
    // holds a settled list: reloading or failed, it says nothing, rather than a list it
    // no longer stands by.
    const std::optional<LocalSteamSnapshot> local = ref.watch(localSteamSnapshotProvider).valueOrNone();
    const AsyncValue<QList<OwnedGame>> libraryState = ref.watch(libraryGamesProvider);
    const QList<OwnedGame>* library = libraryState.settledValue();
    if (local) {
        const QString name = installedGameName(local->installedGames, appId);
        if (!name.isEmpty())
            return name;
    }
    if (library) {
        const auto it = std::find_if(library->cbegin(), library->cend(),
                                     [appId](const OwnedGame& game) { return game.appid == appId; });
        if (it != library->cend())
            return it->name;
    }
    return QString();
});

const AsyncProvider<QMap<int, QString>> verifiedPlatinumsProvider([](Ref ref) -> QCoro::Task<QMap<int, QString>> {
    const std::shared_ptr<SnapshotCache> cache = ref.watch(snapshotCacheProvider);
    const QString steamId = ref.watch(steamIdProvider);
    const QString directory = co_await cache->cacheDirectory();
    // Completions written from here on are after this scan began: they move the counter
    // past this mark and ask for the next scan.
    cache->setCompletionChangesSeen(cache->completionChanges());
    if (steamId.isEmpty())
        co_return QMap<int, QString>();
    co_return co_await scanCachedSnapshotsInBackground(directory, isVerifiedFor(steamId));
});

const AsyncProvider<QList<OwnedGame>> platinumGamesProvider([](Ref ref) -> QCoro::Task<QList<OwnedGame>> {
    QFuture<QMap<int, QString>> verifiedFuture = ref.watchFuture(verifiedPlatinumsProvider);
    const QMap<int, QString> verified = co_await verifiedFuture;
    if (verified.isEmpty() || !ref.isCurrent())
        co_return QList<OwnedGame>();
    // While the library reloads or after it failed, it holds nothing here.
    const AsyncValue<QList<OwnedGame>> libraryState = ref.watch(libraryGamesProvider);
    const QList<OwnedGame> library = libraryState.settledValue() ? *libraryState.settledValue() : QList<OwnedGame>();
    const std::optional<LocalSteamSnapshot> local = ref.watch(localSteamSnapshotProvider).valueOrNone();
    co_return platinumGames(verified, library, local ? local->installedGames : QList<InstalledGame>());
});

void refreshPlatinumsAfterCompletionChange(const Ref& ref, const SnapshotCache& cache)
{
    if (!ref.isCurrent() || cache.completionChanges() == cache.completionChangesSeen())
        return;
    if (ref.exists(verifiedPlatinumsProvider))
        ref.invalidate(verifiedPlatinumsProvider);
}

} // namespace kestrovin
