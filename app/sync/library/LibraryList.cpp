/*
 * Builds the library list through three steps that share the cache and the fetch. loadLibraryGames
 * prefers the stored owned list and fetches only when nothing usable is stored.
 * fetchOwnedGamesAndCache filters, orders and stores each fresh answer through the "library" write
 * queue. refreshLibraryInBackground compares that answer with the shown list to decide on a single
 * rebuild. Every result of loadLibraryGames passes through appendInstalledGames, so the installed
 * games with a schema always come after the owned ones.
 */
#include "app/sync/library/LibraryList.h"

#include "app/core/AppLog.h"
#include "app/core/TracedError.h"
#include "app/sync/cache/GuardedCacheWrite.h"
#include "app/sync/library/LibraryCacheFile.h"
#include "engine/http/HttpFailure.h"

#include <QCoro/QCoroFuture>
#include <QSet>

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>

namespace kestrovin {

namespace {

// The key shared by serializeByKey and guardedCacheWrite, so stores of the owned list run one
// after another.
const QString libraryKey = QStringLiteral("library");

// The message of a request that did not get through; none for every other failure.
std::optional<QString> transportMessage(const std::exception_ptr& failure)
{
    // Rethrowing is how the stored exception's type is tested. Only HttpFailure counts as a
    // transport failure, which callers log as a warning instead of an error with a stack trace.
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure& httpFailure) {
        return httpFailure.message();
    } catch (...) {
        return std::nullopt;
    }
}

QList<OwnedGame> withStatsMostPlayedFirst(const QList<OwnedGame>& fetched)
{
    QList<OwnedGame> games;
    std::copy_if(fetched.cbegin(), fetched.cend(), std::back_inserter(games),
                 [](const OwnedGame& game) { return game.has_community_visible_stats; });
    // Equal playtimes fall back to app id, so the order is total. For example, app ids 70 and 10
    // with 120 minutes each come out as 10, then 70. An unchanged library therefore compares equal
    // in refreshLibraryInBackground.
    std::sort(games.begin(), games.end(), [](const OwnedGame& a, const OwnedGame& b) {
        if (a.playtime_forever != b.playtime_forever)
            return a.playtime_forever > b.playtime_forever;
        return a.appid < b.appid;
    });
    return games;
}

QCoro::Task<> storeInTurn(std::shared_ptr<SnapshotCache> cache, QList<OwnedGame> games, QString steamId)
{
    // The lambda holds its own copies of cache, games and steamId, so the write still has them
    // when the queue reaches it.
    QFuture<void> written = cache->serializeByKey(
        libraryKey, [cache, games, steamId]() { return writeCachedLibrary(cache, games, steamId); });
    co_await written;
}

} // namespace

QCoro::Task<LibraryGamesLoad> loadLibraryGames(LibraryListService service)
{
    const std::optional<QList<OwnedGame>> cached = co_await readCachedLibrary(service.cache, service.steamId);
    // An empty stored list counts as none and falls through to a fetch instead of showing nothing.
    if (cached && !cached->isEmpty())
        co_return LibraryGamesLoad{appendInstalledGames(service, *cached), cached};

    // Computed before the fetch so that a failed fetch still has a list to fall back on.
    const QList<OwnedGame> installedOnly = appendInstalledGames(service, {});
    // Without an account there is nobody to ask about: a request would go out without
    // a Steam id and be refused.
    if (service.steamId.isEmpty())
        co_return LibraryGamesLoad{installedOnly, std::nullopt};
    std::exception_ptr failure;
    try {
        const OwnedGamesFetch fetched = co_await fetchOwnedGamesAndCache(service);
        co_return LibraryGamesLoad{appendInstalledGames(service, fetched.games), std::nullopt};
    } catch (...) {
        failure = std::current_exception();
    }
    // With no installed games either, there is nothing to show, so the caller gets the fetch's own
    // failure; libraryGamesProvider then arms the retry.
    if (installedOnly.isEmpty())
        std::rethrow_exception(failure);
    if (const std::optional<QString> message = transportMessage(failure)) {
        logWarning(QStringLiteral("[library] owned-games fetch failed (%1) → %2 installed games")
                       .arg(*message)
                       .arg(installedOnly.size()));
    } else {
        logError(QStringLiteral("[library] owned-games fetch errored"), failure, stackTraceOf(failure));
    }
    // ownedMissing is set, so libraryGamesProvider arms OwnedGamesRetry for this build.
    co_return LibraryGamesLoad{installedOnly, std::nullopt, true};
}

QCoro::Task<OwnedGamesFetch> fetchOwnedGamesAndCache(LibraryListService service)
{
    const QList<OwnedGame> fetched = co_await service.fetchOwned();
    const QList<OwnedGame> games = withStatsMostPlayedFirst(fetched);
    if (games.isEmpty()) {
        // An empty answer is more often a hiccup of the service than a library that
        // emptied itself: it must not wipe what is known.
        const std::optional<QList<OwnedGame>> cached = co_await readCachedLibrary(service.cache, service.steamId);
        if (cached && !cached->isEmpty()) {
            logWarning(QStringLiteral("[library] owned-games answered empty over %1 cached → keeping them")
                           .arg(cached->size()));
            // Answered as not written, so a background refresh does not rebuild and the stored
            // list stays as it is.
            co_return OwnedGamesFetch{games, false};
        }
    }
    // A failed store comes back as false rather than throwing; the fetched games are returned
    // either way.
    const bool written
        = co_await guardedCacheWrite(libraryKey, storeInTurn(service.cache, games, service.steamId));
    co_return OwnedGamesFetch{games, written};
}

QCoro::Task<bool> refreshLibraryInBackground(LibraryListService service, QList<OwnedGame> shown)
{
    OwnedGamesFetch fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await fetchOwnedGamesAndCache(service);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (const std::optional<QString> message = transportMessage(failure))
            logWarning(QStringLiteral("[library] background refresh failed: %1").arg(*message));
        else
            logError(QStringLiteral("[library] background refresh errored"), failure, stackTraceOf(failure));
        co_return false;
    }
    // A shown list that is not empty is never replaced by an empty answer through a rebuild.
    if (fetched.games.isEmpty() && !shown.isEmpty()) {
        logWarning(
            QStringLiteral("[library] owned-games came back empty over %1 shown → not rebuilding").arg(shown.size()));
        co_return false;
    }
    // This comparison relies on the total order from withStatsMostPlayedFirst: the same games in
    // the same order give no rebuild.
    if (fetched.games == shown)
        co_return false;
    // Only a stored list justifies a rebuild, because the rebuild reads the stored list, not this
    // answer.
    if (fetched.written)
        co_return true;
    // A rebuild would read the old stored list again and fetch again, forever.
    logWarning(QStringLiteral("[library] fresh list could not be cached → keeping the shown one (no rebuild loop)"));
    co_return false;
}

QList<OwnedGame> appendInstalledGames(const LibraryListService& service, const QList<OwnedGame>& owned)
{
    QSet<qint64> ownedIds;
    for (const OwnedGame& game : owned)
        ownedIds.insert(game.appid);
    const QHash<qint64, int>& schemas = service.localSnapshot.schemaAchievementCounts;
    QList<InstalledGame> extra;
    for (const InstalledGame& game : service.localSnapshot.installedGames) {
        // appId is 64-bit here but OwnedGame takes an int, so ids outside the int range are
        // skipped before the cast below.
        const bool fitsAppId
            = game.appId >= std::numeric_limits<int>::min() && game.appId <= std::numeric_limits<int>::max();
        // A game seen in two library folders is listed once.
        if (fitsAppId && !ownedIds.contains(game.appId) && schemas.contains(game.appId)) {
            extra.append(game);
            ownedIds.insert(game.appId);
        }
    }
    std::sort(extra.begin(), extra.end(), [](const InstalledGame& a, const InstalledGame& b) {
        // A game with no lastPlayed sorts as -1, after every played one. For example, lastPlayed
        // 500, none and 900 order as 900, 500, none, with ties broken by app id.
        const qint64 aPlayed = a.lastPlayed.value_or(-1);
        const qint64 bPlayed = b.lastPlayed.value_or(-1);
        if (aPlayed != bPlayed)
            return aPlayed > bPlayed;
        return a.appId < b.appId;
    });
    QList<OwnedGame> games = owned;
    games.reserve(owned.size() + extra.size());
    for (const InstalledGame& game : extra)
        games.append(OwnedGame{int(game.appId), game.name, 0, true});
    return games;
}

QString installedGameName(const QList<InstalledGame>& installedGames, int appId)
{
    for (const InstalledGame& game : installedGames) {
        // Entries with an empty name are passed over, so a later entry for the same app id that
        // has a name can still answer.
        if (game.appId == appId && !game.name.isEmpty())
            return game.name;
    }
    return {};
}

} // namespace kestrovin
