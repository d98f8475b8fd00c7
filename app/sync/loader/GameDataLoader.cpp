/*
 * Turns an account's sources and clients into a GameDataLoader whose operations each capture the
 * shared pointer they read through. The loader can then be copied into holders and loads, and a
 * read keeps its client alive in its own coroutine frame until it ends.
 */
#include "app/sync/loader/GameDataLoader.h"

#include "app/content/ContentSource.h"
#include "app/steam/online/SteamPublicApiClient.h"
#include "app/sync/sources/AchievementSources.h"
#include "app/sync/sources/ResolveAchievements.h"

namespace kestrovin {

namespace {

// Coroutines of their own, so each read holds its client in its frame rather than in
// a lambda that may be gone before the read ends.
QCoro::Task<QHash<QString, double>> readRarity(std::shared_ptr<SteamPublicApiClient> publicApi, int appId)
{
    auto read = publicApi->getGlobalAchievementPercentages(appId);
    co_return co_await std::move(read);
}

QCoro::Task<std::optional<GameAchievementCatalog>> readCatalog(std::shared_ptr<SteamPublicApiClient> publicApi, int appId)
{
    auto read = publicApi->getGameAchievements(appId);
    co_return co_await std::move(read);
}

QCoro::Task<std::optional<GameContent>> readContent(std::shared_ptr<ContentSource> content, int appId)
{
    // A loader made without a content source reads no content; the rows then keep their curated
    // fields at their defaults.
    if (!content)
        co_return std::nullopt;
    auto read = content->fetchGameContent(appId);
    co_return co_await std::move(read);
}

} // namespace

GameDataLoader makeGameDataLoader(QString steamId, AchievementSources sources, std::shared_ptr<SnapshotCache> cache,
                                  std::shared_ptr<SteamPublicApiClient> publicApi,
                                  std::shared_ptr<ContentSource> content, Clock::Duration stepTimeout)
{
    GameDataLoader loader;
    loader.steamId = std::move(steamId);
    // The resolver owns its copy of the sources, so the loader does not depend on the caller's set
    // after this returns.
    loader.resolve = [sources = std::move(sources)](int appId) { return resolveAchievements(sources, appId); };
    loader.cache = std::move(cache);
    // publicApi is copied, not moved, because the catalog operation on the next line captures it
    // too.
    loader.loadRarity = [publicApi](int appId) { return readRarity(publicApi, appId); };
    loader.loadCatalog = [publicApi](int appId) { return readCatalog(publicApi, appId); };
    loader.loadContent = [content = std::move(content)](int appId) { return readContent(content, appId); };
    loader.stepTimeout = stepTimeout;
    return loader;
}

} // namespace kestrovin
