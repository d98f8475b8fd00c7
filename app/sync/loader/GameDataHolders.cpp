/*
 * Builds one account's game loader and, per app id, the Playing-now view of a game's achievements.
 * The loader holder gathers the account's sources, snapshot cache, public API client, content
 * source, step limit and Steam id into one GameDataLoader. The view family watches that loader
 * along with the cache, the local snapshot and the library list, then runs loadGameData. After a
 * load that a source served, it invalidates the game's progress holders so they read the new list.
 */
#include "app/sync/loader/GameDataHolders.h"

#include "app/content/ContentProviders.h"
#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/RunningGameHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/online/SteamClients.h"
#include "app/sync/sources/AchievementSourceHolders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/sync/loader/LoadGameData.h"
#include "app/sync/progress/ProgressHolders.h"
#include "app/sync/cache/SnapshotCacheProvider.h"

namespace kestrovin {

// Every loader built below takes this limit, so changing it rebuilds the loader and, through the
// watch, every game view.
const ValueProvider<Clock::Duration> loaderStepTimeoutProvider([](Ref) { return Clock::Duration(2000); });

const ValueProvider<GameDataLoader> gameDataLoaderProvider([](Ref ref) {
    AchievementSources sources = ref.watch(achievementSourcesProvider);
    std::shared_ptr<SnapshotCache> cache = ref.watch(snapshotCacheProvider);
    std::shared_ptr<SteamPublicApiClient> publicApi = ref.watch(steamClientsProvider).publicApi;
    std::shared_ptr<ContentSource> content = ref.watch(contentSourceProvider);
    const Clock::Duration stepTimeout = ref.watch(loaderStepTimeoutProvider);
    QString steamId = ref.watch(steamIdProvider);
    return makeGameDataLoader(std::move(steamId), std::move(sources), std::move(cache), std::move(publicApi),
                              std::move(content), stepTimeout);
});

const AsyncFamily<GameAchievementsView> gameAchievementsProvider(
    [](Ref ref, int appId) -> QCoro::Task<GameAchievementsView> {
        GameDataLoader loader = ref.watch(gameDataLoaderProvider);
        const std::shared_ptr<SnapshotCache> cache = ref.watch(snapshotCacheProvider);
        const std::optional<LocalSteamSnapshot> local = ref.watch(localSteamSnapshotProvider).valueOrNone();
        QFuture<QList<OwnedGame>> ownedGames = ref.watchFuture(libraryGamesProvider);
        // Read rather than watched: a change of the running game does not rebuild the view, and
        // the flag only reaches the load's log lines.
        const std::optional<int> runningAppId = runningAppIdOf(ref.read(runningAppIdProvider));
        const bool running = runningAppId == appId;
        // Without a local snapshot the name search has no installed games and falls through to the
        // owned list.
        QList<InstalledGame> installedGames = local ? local->installedGames : QList<InstalledGame>();

        auto load = loadGameData(std::move(loader), appId, std::move(installedGames), running, std::move(ownedGames));
        const GameDataLoadResult result = co_await std::move(load);
        // A newer build owns the holder now; this one only answers.
        // The card reads the game's progress and the library's filters its cached
        // progress: both follow a served list, so they agree after play.
        if (ref.isCurrent() && result.served) {
            ref.invalidate(gameProgressProvider(appId));
            ref.invalidate(cachedProgressProvider(appId));
            // Platinums are refreshed only when the served list actually reached the cache; a
            // write that did not land leaves stored completion as it was.
            if (result.cacheWritten)
                refreshPlatinumsAfterCompletionChange(ref, *cache);
        }
        co_return GameAchievementsView(result.view);
    });

} // namespace kestrovin
