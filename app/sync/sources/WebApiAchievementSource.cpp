/*
 * Reads one game's achievements through the Web API for one Steam id and turns every outcome into
 * a SourceAnswer. fetch copies the source into the static fetchWith, which screens out an empty id
 * and a profile already marked private. It then runs fetchFromApi and sorts its exceptions into
 * unavailable or failed answers. fetchFromApi reads Steam's catalog first, then the player's
 * achievements, and joins them by api name in catalog order.
 */
#include "app/sync/sources/WebApiAchievementSource.h"

#include "app/core/AppLog.h"
#include "app/core/TracedError.h"
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/steam/online/SteamPublicApiClient.h"
#include "app/steam/online/SteamStatsUnusable.h"
#include "app/steam/online/SteamWebApiClient.h"
#include "app/sync/sources/CatalogAchievement.h"
#include "app/sync/sources/SourceStateError.h"

#include <QHash>

namespace kestrovin {

WebApiAchievementSource::WebApiAchievementSource(std::shared_ptr<SteamWebApiClient> webApi,
                                                 std::shared_ptr<SteamPublicApiClient> publicApi, QString steamId)
    : webApi(std::move(webApi))
    , publicApi(std::move(publicApi))
    , steamId(std::move(steamId))
{
}

QCoro::Task<SourceAnswer> WebApiAchievementSource::fetch(int appId) const
{
    return fetchWith(*this, appId);
}

QCoro::Task<SourceAnswer> WebApiAchievementSource::fetchWith(WebApiAchievementSource source, int appId)
{
    // Without an account there is nobody to ask about: a request with an empty Steam id
    // could only fail, and its failure would mute the client for every other read.
    if (source.steamId.isEmpty())
        co_return SourceAnswer::unavailable();
    // The private mark is checked before any API read, so a profile known to be private answers
    // unavailable at once with a SteamProfileNotPublic error.
    if (source.webApi->isMarkedPrivate(source.steamId))
        co_return SourceAnswer::unavailable(std::make_exception_ptr(SteamProfileNotPublic(appId)));
    try {
        // The task is made and awaited inside the try, so an exception from either the catalog
        // read or the player read lands in the catches below.
        auto read = source.fetchFromApi(appId);
        SourceAnswer answer = co_await std::move(read);
        co_return answer;
    } catch (const SteamProfileNotPublic&) {
        co_return SourceAnswer::unavailable(std::current_exception());
    } catch (const SteamStatsUnusable&) {
        const std::exception_ptr error = std::current_exception();
        logError(QStringLiteral("[webapi] %1: unusable player stats").arg(appId), error,
                 stackTraceOf(error));
        co_return SourceAnswer::failed(error);
    } catch (...) {
        co_return SourceAnswer::failed(std::current_exception());
    }
}

QCoro::Task<SourceAnswer> WebApiAchievementSource::fetchFromApi(int appId) const
{
    auto schemaRead = publicApi->getGameSchema(appId);
    const std::optional<QList<SchemaAchievement>> catalog = co_await std::move(schemaRead);
    if (!catalog)
        co_return SourceAnswer::failed(
            std::make_exception_ptr(SourceStateError(QStringLiteral("catalog unknown for %1").arg(appId))));

    auto playerRead = webApi->getPlayerAchievements(steamId, appId);
    const QList<PlayerAchievement> player = co_await std::move(playerRead);
    // A player entry whose name is not in the catalog is dropped; when two entries share a name,
    // the later one wins.
    QHash<QString, PlayerAchievement> byName;
    for (const PlayerAchievement& entry : player)
        byName.insert(entry.apiName, entry);

    QList<Achievement> achievements;
    achievements.reserve(catalog->size());
    for (const SchemaAchievement& entry : *catalog) {
        const auto found = byName.constFind(entry.apiName);
        // A catalog entry the player list does not mention counts as locked, with no unlock time.
        if (found == byName.constEnd())
            achievements.append(catalogAchievement(entry, false, std::nullopt));
        else
            achievements.append(catalogAchievement(entry, found->achieved, found->unlockTime));
    }
    co_return SourceAnswer::served(std::move(achievements), false);
}

} // namespace kestrovin
