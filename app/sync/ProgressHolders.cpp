/*
 * Wires the progress state together. One family builds a per-app reader bundle from the account,
 * the library, the snapshot cache, the stats queue and the local snapshot. A second family gives a
 * game's progress and starts a background refresh when what it returned was stale. A third only
 * reads cached progress. The stats queue is rebuilt whenever the spacing, the Web API client, the
 * Community reader or the account changes. After a write, gameProgressProvider invalidates
 * cachedProgressProvider for the same app, so readers of the cache see the new progress.
 */
#include "app/sync/ProgressHolders.h"

#include "app/core/AppLog.h"
#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/online/SteamClients.h"
#include "app/steam/online/SteamCommunityReader.h"
#include "app/steam/online/SteamCommunityReaderProvider.h"
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/sync/LibraryHolders.h"
#include "app/sync/SnapshotCacheProvider.h"

#include <QCoro/QCoroFuture>

#include <stdexcept>
#include <variant>

namespace kestrovin {

namespace {

// Carries only the error; the achievement list stays empty.
CommunityStatsAnswer notServed(std::exception_ptr error)
{
    CommunityStatsAnswer answer;
    answer.error = std::move(error);
    return answer;
}

QCoro::Task<CommunityStatsAnswer> readCommunityPage(std::shared_ptr<SteamCommunityReader> reader, QString steamId,
                                                    int appId)
{
    // No account: a default answer, with no page request and no error.
    if (steamId.isEmpty())
        co_return CommunityStatsAnswer();
    // When the reader already marks the account private, it answers SteamProfileNotPublic without
    // requesting the page.
    if (reader->isAccountMarkedPrivate())
        co_return notServed(std::make_exception_ptr(SteamProfileNotPublic(appId)));
    const CommunityAnswer page = co_await reader->readCommunityStats(steamId, appId, std::nullopt, false);
    if (const auto* list = std::get_if<CommunityPublicList>(&page)) {
        CommunityStatsAnswer answer;
        answer.served = true;
        for (const CommunityAchievement& entry : list->achievements) {
            Achievement achievement;
            achievement.apiName = entry.apiName;
            // The Community list carries only api names, so the display name repeats the api name.
            achievement.displayName = entry.apiName;
            achievement.unlocked = entry.closed;
            // An unlock time is kept only for closed entries; an open entry has none, whatever the
            // page held.
            achievement.unlockTime = entry.closed ? entry.unlockTimestamp : std::nullopt;
            answer.achievements.append(achievement);
        }
        co_return answer;
    }
    if (std::holds_alternative<CommunityPrivate>(page))
        co_return notServed(std::make_exception_ptr(SteamProfileNotPublic(appId)));
    // Any other page answer becomes a runtime_error that names the app id and describes the
    // answer.
    co_return notServed(std::make_exception_ptr(std::runtime_error(
        QStringLiteral("community read for %1: %2").arg(appId).arg(describeCommunityAnswer(page)).toStdString())));
}

// Beside the build that showed stale progress: a refresh that wrote a different
// progress rebuilds that build (when it is still the current one) from the cache.
QCoro::Task<> refreshThenRebuild(Ref ref, ProgressReader reader, int appId, GameProgress shown)
{
    const bool rebuild = co_await refreshProgressInBackground(std::move(reader), appId, shown);
    // Rebuilds only when the refresh reports a different progress and this build is still current;
    // a newer build already reflects newer state.
    if (!rebuild || !ref.isCurrent())
        co_return;
    // The cached entry is dropped first, so the rebuilt progress and any cached readers both see
    // the refreshed cache.
    ref.invalidate(cachedProgressProvider(appId));
    ref.invalidateSelf();
}

} // namespace

CommunityStatsFetch communityStatsFetch(std::shared_ptr<SteamCommunityReader> reader, QString steamId)
{
    // Captures the reader and account by value, so every call from the queue reads with the
    // account the queue was built for.
    return [reader = std::move(reader), steamId = std::move(steamId)](int appId) {
        return readCommunityPage(reader, steamId, appId);
    };
}

// Kept as its own provider and watched by the queue's provider, so a changed spacing builds a new
// queue.
const ValueProvider<Clock::Duration> statsRequestSpacingProvider([](Ref) { return Clock::Duration(1000); });

const ValueProvider<std::shared_ptr<PlayerStatsQueue>> playerStatsQueueProvider([](Ref ref) {
    const Clock::Duration spacing = ref.watch(statsRequestSpacingProvider);
    const std::shared_ptr<SteamWebApiClient> webApi = ref.watch(steamWebApiClientProvider);
    const std::shared_ptr<SteamCommunityReader> community = ref.watch(steamCommunityReaderProvider);
    const QString steamId = ref.watch(steamIdProvider);
    // A scan read goes to getPlayerAchievementsForScan; any other read goes to
    // getPlayerAchievements.
    PlayerStatsQueue::WebApiRead webApiRead = [webApi](QString account, int appId, bool scan) {
        return scan ? webApi->getPlayerAchievementsForScan(std::move(account), appId)
                    : webApi->getPlayerAchievements(std::move(account), appId);
    };
    return std::make_shared<PlayerStatsQueue>(spacing, std::move(webApiRead), communityStatsFetch(community, steamId),
                                              steamId);
});

// The int key is not read, so the bundle for every app id watches the same inputs and is built the
// same way.
const AsyncFamily<ProgressReader> progressReaderProvider([](Ref ref, int) -> QCoro::Task<ProgressReader> {
    ProgressReader reader;
    reader.steamId = ref.watch(steamIdProvider);
    // The library future is stored without being awaited; only the local snapshot is awaited
    // before the bundle is returned.
    reader.ownedGames = ref.watchFuture(libraryGamesProvider);
    reader.cache = ref.watch(snapshotCacheProvider);
    reader.statsQueue = ref.watch(playerStatsQueueProvider);
    QFuture<LocalSteamSnapshot> local = ref.watchFuture(localSteamSnapshotProvider);
    reader.localSnapshot = co_await local;
    co_return reader;
});

const AsyncFamily<GameProgress> gameProgressProvider([](Ref ref, int appId) -> QCoro::Task<GameProgress> {
    const std::shared_ptr<SnapshotCache> cache = ref.watch(snapshotCacheProvider);
    QFuture<ProgressReader> readerFuture = ref.watchFuture(progressReaderProvider(appId));
    const ProgressReader reader = co_await readerFuture;
    // Checked after each await. A superseded build stops early: after the reader it returns an
    // empty progress. After the read it returns the progress without invalidating, refreshing
    // platinums or scheduling a refresh.
    if (!ref.isCurrent())
        co_return GameProgress();
    const ProgressWithStaleness result = co_await progressWithStaleness(reader, appId);
    if (!ref.isCurrent())
        co_return GameProgress(result.progress);
    if (result.written)
        ref.invalidate(cachedProgressProvider(appId));
    // Runs on every current build, written or not, with the cache held since the build started.
    refreshPlatinumsAfterCompletionChange(ref, *cache);
    if (result.stale)
        refreshThenRebuild(ref, reader, appId, result.progress);
    co_return GameProgress(result.progress);
});

const AsyncFamily<std::optional<GameProgress>> cachedProgressProvider(
    [](Ref ref, int appId) -> QCoro::Task<std::optional<GameProgress>> {
        QFuture<ProgressReader> readerFuture = ref.watchFuture(progressReaderProvider(appId));
        const ProgressReader reader = co_await readerFuture;
        const std::optional<CachedProgress> cached = co_await readCachedProgress(reader, appId);
        // No cached entry answers none.
        if (!cached)
            co_return std::nullopt;
        co_return cached->progress;
    });

} // namespace kestrovin
