/*
 * Wires the providers behind a game's progress. The request spacing feeds the player-stats queue,
 * and that queue, the Steam id, the library list, the snapshot cache and the local Steam snapshot
 * make up a per-game ProgressReader. gameProgressProvider reads progress through that reader. It
 * invalidates cachedProgressProvider when its own read wrote the cache, and when the answer is
 * stale it starts a background refresh. cachedProgressProvider answers from the cache and the
 * local files alone. Builds check ref.isCurrent() after their awaits, so a superseded build skips
 * its later side effects.
 */
#include "app/sync/progress/ProgressHolders.h"

#include "app/core/AppLog.h"
#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/online/SteamClients.h"
#include "app/steam/online/SteamCommunityReader.h"
#include "app/steam/online/SteamCommunityReaderProvider.h"
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/sync/sources/AchievementSourceHolders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/sync/sources/SourceAnswer.h"
#include "app/sync/cache/SnapshotCacheProvider.h"

#include <QCoro/QCoroFuture>

#include <stdexcept>
#include <variant>

namespace kestrovin {

namespace {

// Beside the build that showed stale progress: a refresh that wrote a different
// progress rebuilds that build (when it is still the current one) from the cache.
QCoro::Task<> refreshThenRebuild(Ref ref, ProgressReader reader, int appId, GameProgress shown)
{
    // Yields true only when the refresh wrote a progress different from the one shown, so an
    // unchanged or failed refresh never causes a rebuild.
    const bool rebuild = co_await refreshProgressInBackground(std::move(reader), appId, shown);
    // A build replaced while the refresh ran has nothing to rebuild: its successor reads the cache
    // on its own.
    if (!rebuild || !ref.isCurrent())
        co_return;
    // The cached holder is invalidated first so it also sees the new snapshot, then this build
    // reruns and reads it.
    ref.invalidate(cachedProgressProvider(appId));
    ref.invalidateSelf();
}

// Copies the served flag, the achievement list and the error out of the source's answer into the
// queue's own answer type.
QCoro::Task<CommunityStatsAnswer> fetchCommunityStats(CommunityAchievementSource source, int appId)
{
    auto fetch = source.fetch(appId);
    const SourceAnswer answer = co_await std::move(fetch);
    CommunityStatsAnswer stats;
    stats.served = answer.isServed();
    stats.achievements = answer.achievements();
    stats.error = answer.error();
    co_return stats;
}

} // namespace

// Each call starts a separate fetch for its app id on the captured copy of the source.
CommunityStatsFetch communityStatsFetch(CommunityAchievementSource source)
{
    // The resolver's Community source answers for the queue too.
    return [source = std::move(source)](int appId) { return fetchCommunityStats(source, appId); };
}

// One thousand units of Clock::Duration, the 1 s the header names.
const ValueProvider<Clock::Duration> statsRequestSpacingProvider([](Ref) { return Clock::Duration(1000); });

// Watches the spacing, the Web API client, the Community source and the Steam id, so a change to
// any of them builds a new queue.
const ValueProvider<std::shared_ptr<PlayerStatsQueue>> playerStatsQueueProvider([](Ref ref) {
    const Clock::Duration spacing = ref.watch(statsRequestSpacingProvider);
    const std::shared_ptr<SteamWebApiClient> webApi = ref.watch(steamWebApiClientProvider);
    CommunityAchievementSource community = ref.watch(communitySourceProvider);
    const QString steamId = ref.watch(steamIdProvider);
    // The captured shared pointer keeps the client alive for as long as the queue holds this
    // function; scan picks the scan read over the plain one.
    PlayerStatsQueue::WebApiRead webApiRead = [webApi](QString account, int appId, bool scan) {
        return scan ? webApi->getPlayerAchievementsForScan(std::move(account), appId)
                    : webApi->getPlayerAchievements(std::move(account), appId);
    };
    return std::make_shared<PlayerStatsQueue>(spacing, std::move(webApiRead), communityStatsFetch(std::move(community)),
                                              steamId);
});

// The int argument is unused: every app id gets the same inputs, but each family member builds its
// own reader.
const AsyncFamily<ProgressReader> progressReaderProvider([](Ref ref, int) -> QCoro::Task<ProgressReader> {
    ProgressReader reader;
    reader.steamId = ref.watch(steamIdProvider);
    reader.ownedGames = ref.watchFuture(libraryGamesProvider);
    reader.cache = ref.watch(snapshotCacheProvider);
    reader.statsQueue = ref.watch(playerStatsQueueProvider);
    QFuture<LocalSteamSnapshot> local = ref.watchFuture(localSteamSnapshotProvider);
    // Only the local snapshot is awaited here; the library list stays a future that ownedGameName
    // reads only when a refresh writes.
    reader.localSnapshot = co_await local;
    co_return reader;
});

const AsyncFamily<GameProgress> gameProgressProvider([](Ref ref, int appId) -> QCoro::Task<GameProgress> {
    // Watched before any await so the cache is at hand for refreshPlatinumsAfterCompletionChange
    // below.
    const std::shared_ptr<SnapshotCache> cache = ref.watch(snapshotCacheProvider);
    QFuture<ProgressReader> readerFuture = ref.watchFuture(progressReaderProvider(appId));
    const ProgressReader reader = co_await readerFuture;
    // A build superseded while the reader loaded returns empty progress and reads nothing.
    if (!ref.isCurrent())
        co_return GameProgress();
    const ProgressWithStaleness result = co_await progressWithStaleness(reader, appId);
    // Superseded after the read: the progress is returned, but no invalidation, platinum refresh
    // or background refresh is started.
    if (!ref.isCurrent())
        co_return GameProgress(result.progress);
    // Set only when this build made the one read done because nothing was known.
    if (result.written)
        ref.invalidate(cachedProgressProvider(appId));
    refreshPlatinumsAfterCompletionChange(ref, *cache);
    // The refresh task is not awaited, so this build answers at once with the stale progress.
    if (result.stale)
        refreshThenRebuild(ref, reader, appId, result.progress);
    co_return GameProgress(result.progress);
});

const AsyncFamily<std::optional<GameProgress>> cachedProgressProvider(
    [](Ref ref, int appId) -> QCoro::Task<std::optional<GameProgress>> {
        // Makes no request: the answer comes from the snapshot and the local stats file, and a
        // game unknown to both gives none.
        QFuture<ProgressReader> readerFuture = ref.watchFuture(progressReaderProvider(appId));
        const ProgressReader reader = co_await readerFuture;
        const std::optional<CachedProgress> cached = co_await readCachedProgress(reader, appId);
        if (!cached)
            co_return std::nullopt;
        co_return cached->progress;
    });

} // namespace kestrovin
