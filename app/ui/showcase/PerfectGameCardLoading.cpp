/*
 * Gathers what the perfect-game card shows for one app id into one shared PerfectGameCardData.
 * loadPerfectGameCardData reads the achievements view and the optional store item, starts the
 * hero, the capsule and one icon per kept rarest row together through whenAll, then loads the
 * playtime, and matches the results back by position. Each image walks a chain of fallbacks (store
 * URL, library-cache file, store header or Steam CDN). loadCardImage turns a missing source, any
 * failure or an outdated build into none, so a missing image never fails the card.
 */
#include "app/ui/showcase/PerfectGameCardLoading.h"

#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "app/steam/online/SteamImageUrls.h"
#include "app/steam/online/StoreItemProviders.h"
#include "app/sync/loader/GameDataHolders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/ui/showcase/PerfectGameCard.h"
#include "engine/async/WhenAll.h"

#include <QCoro/QCoroFuture>

namespace kestrovin {

namespace {

// A library-cache file holder's answer as a file source; none when it has no file or fails.
QCoro::Task<std::optional<UiImageSource>> cacheFileSource(Ref ref, AsyncProvider<std::optional<QString>> holder)
{
    // A thrown lookup is treated like a holder with no file, so the caller moves on to its next
    // fallback.
    try {
        const std::optional<QString> path = co_await ref.watchFuture(holder);
        if (path)
            co_return imageProviderForFile(*path);
    } catch (...) {
    }
    co_return std::nullopt;
}

// Reads one optional URL field of the store item through a pointer to member; none when the item
// itself is missing, so callers need no separate item check.
std::optional<QString> field(const std::optional<StoreItem>& item, std::optional<QString> StoreItem::*member)
{
    return item ? (*item).*member : std::nullopt;
}

} // namespace

QCoro::Task<std::optional<QImage>> loadCardImage(Ref ref, UiImageLoader loader, std::optional<UiImageSource> source)
{
    if (!source)
        co_return std::nullopt;
    try {
        QCoro::Task<QImage> decoding = loader(*source);
        QImage image = co_await std::move(decoding);
        // A finished decode is still dropped when the holder's build was replaced while it ran, so
        // a stale image never lands in newer data; a null QImage counts as a failed decode.
        if (!ref.isCurrent() || image.isNull())
            co_return std::nullopt;
        co_return image;
    } catch (...) {
        co_return std::nullopt;
    }
}

namespace {

// The store's image, else Steam's library-cache file, else the store's header image.
QCoro::Task<std::optional<QImage>> loadStoreFileOrHeader(Ref ref, UiImageLoader loader, std::optional<StoreItem> item,
                                                         std::optional<QString> StoreItem::*storeUrl,
                                                         AsyncProvider<std::optional<QString>> cacheFile)
{
    // Each step runs only when the one before gave nothing: e.g. with no store item, the first and
    // last sources are none, so only the library-cache file can give an image.
    const std::optional<UiImageSource> first = imageProviderForOptionalUrl(field(item, storeUrl));
    QCoro::Task<std::optional<QImage>> fromStore = loadCardImage(ref, loader, first);
    if (std::optional<QImage> image = co_await std::move(fromStore))
        co_return image;
    QCoro::Task<std::optional<UiImageSource>> fileLookUp = cacheFileSource(ref, cacheFile);
    const std::optional<UiImageSource> file = co_await std::move(fileLookUp);
    QCoro::Task<std::optional<QImage>> fromFile = loadCardImage(ref, loader, file);
    if (std::optional<QImage> image = co_await std::move(fromFile))
        co_return image;
    const std::optional<UiImageSource> header = imageProviderForOptionalUrl(field(item, &StoreItem::headerUrl));
    QCoro::Task<std::optional<QImage>> fromHeader = loadCardImage(ref, loader, header);
    co_return co_await std::move(fromHeader);
}

} // namespace

// The same chain as the hero; only the store field and the cache-file holder differ.
QCoro::Task<std::optional<QImage>> loadCardCapsule(Ref ref, UiImageLoader loader, std::optional<StoreItem> item,
                                                   int appId)
{
    return loadStoreFileOrHeader(std::move(ref), std::move(loader), std::move(item), &StoreItem::capsuleUrl,
                                 libraryCoverFileProvider(appId));
}

QCoro::Task<std::optional<QImage>> loadCardHero(Ref ref, UiImageLoader loader, std::optional<StoreItem> item, int appId)
{
    return loadStoreFileOrHeader(std::move(ref), std::move(loader), std::move(item), &StoreItem::heroUrl,
                                 libraryHeroFileProvider(appId));
}

QCoro::Task<std::optional<QImage>> loadAchievementIcon(Ref ref, UiImageLoader loader, int appId,
                                                       std::optional<QString> iconName)
{
    if (!iconName)
        co_return std::nullopt;
    // Icons try the local cache first, unlike the card images, and the CDN URL below is built from
    // the same app id and icon name.
    QCoro::Task<std::optional<UiImageSource>> fileLookUp = cacheFileSource(ref, libraryCacheFileProvider(appId, *iconName));
    const std::optional<UiImageSource> file = co_await std::move(fileLookUp);
    QCoro::Task<std::optional<QImage>> fromFile = loadCardImage(ref, loader, file);
    if (std::optional<QImage> image = co_await std::move(fromFile))
        co_return image;
    const std::optional<UiImageSource> cdn = imageProviderForUrl(steamCdnIconUrl(appId, *iconName));
    QCoro::Task<std::optional<QImage>> fromCdn = loadCardImage(ref, loader, cdn);
    co_return co_await std::move(fromCdn);
}

QCoro::Task<std::optional<qint64>> loadPlaytimeMinutes(Ref ref, int appId)
{
    try {
        const std::shared_ptr<SteamInstallationReader> reader = ref.read(steamInstallationProvider);
        std::optional<qint64> minutes;
        // Without a known reader, minutes stays none and the library list decides.
        if (reader) {
            QCoro::Task<std::optional<qint64>> local = reader->loadPlaytimeFor(appId);
            minutes = co_await std::move(local);
        }
        // A local value under one minute is not taken as the answer: e.g. a local 0 moves on to
        // the library list, which may report 95.
        if (minutes && *minutes >= 1)
            co_return minutes;
    } catch (...) {
        // The library list may still know it.
    }
    try {
        const QList<OwnedGame> games = co_await ref.watchFuture(libraryGamesProvider);
        // The first owned game with this app id decides; a match under one minute gives none
        // rather than being skipped.
        for (const OwnedGame& game : games) {
            if (game.appid == appId)
                co_return game.playtime_forever >= 1 ? std::optional<qint64>(game.playtime_forever) : std::nullopt;
        }
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<PerfectGameCardDataPtr> loadPerfectGameCardData(Ref ref, int appId)
{
    // Unlike the store item, a failing achievements view is not caught here, so it fails the whole
    // load.
    const GameAchievementsView view = co_await ref.watchFuture(gameAchievementsProvider(appId));
    std::optional<StoreItem> item;
    try {
        // The store item may be missing; the image chains then skip their store sources.
        item = co_await ref.watchFuture(storeItemProvider(appId));
    } catch (...) {
    }
    const UiImageLoader loader = ref.read(imageLoaderProvider);
    const QList<AchievementRow> kept = selectRarestRows(view.rows);

    // Positions matter: hero at 0, capsule at 1, then the icons in the order of kept, which the
    // assembly below relies on.
    std::vector<QCoro::Task<std::optional<QImage>>> images;
    images.push_back(loadCardHero(ref, loader, item, appId));
    images.push_back(loadCardCapsule(ref, loader, item, appId));
    for (const AchievementRow& row : kept)
        images.push_back(loadAchievementIcon(ref, loader, appId, row.iconName));
    QCoro::Task<QList<std::optional<QImage>>> all = whenAll(std::move(images));
    QList<std::optional<QImage>> loaded = co_await std::move(all);
    // The playtime is awaited only after every image has settled, not alongside them.
    QCoro::Task<std::optional<qint64>> playtimeLoad = loadPlaytimeMinutes(ref, appId);
    const std::optional<qint64> playtime = co_await std::move(playtimeLoad);

    auto data = std::make_shared<PerfectGameCardData>();
    data->hero = loaded[0];
    data->cover = loaded[1];
    data->name = view.gameName;
    data->playtimeMinutes = playtime;
    // Icon i sits at loaded[2 + i]; e.g. with three kept rows the icons are loaded[2], loaded[3]
    // and loaded[4].
    for (qsizetype i = 0; i < kept.size(); ++i)
        data->rarest.append({loaded[2 + i], kept[i].displayName, kept[i].globalPercent});
    // The counts cover every row of the view, not only the kept rarest ones.
    data->total = int(view.rows.size());
    data->unlocked = int(std::count_if(view.rows.begin(), view.rows.end(), [](const AchievementRow& r) { return r.unlocked; }));
    co_return data;
}

// One holder per app id, each built by loadPerfectGameCardData.
const DiscardedFamily<AsyncProvider<PerfectGameCardDataPtr>> perfectGameCardDataProvider(loadPerfectGameCardData);

} // namespace kestrovin
