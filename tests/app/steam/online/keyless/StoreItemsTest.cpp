/*
 * Tests the building of Steam image URLs and the fetching of store items over a `FakeHttpServer`
 * that answers the store's GetItems path. URL building is checked first, through table-driven
 * cases for image names and formats. Those cases include the boundary of the length limit for a
 * format. The `SteamStoreClient` cases check the `input_json` request, the reading of each item
 * field and how failures are logged. `StoreItemBatchLoader` is then exercised on its own and
 * through the container's store item providers. It sends chunks of at most 50 ids, one after
 * another, skips ids already waiting and keeps each answer. It asks again for ids of a failed
 * chunk only once a minute has passed. The `StoreTest` fixture installs a `VirtualClock` through
 * `ClockOverride`, so `clock.advance` alone decides when that minute is over.
 */
#include "app/core/BuildSettings.h"
#include "app/steam/online/SteamImageUrls.h"
#include "app/steam/online/SteamStoreClient.h"
#include "app/steam/online/StoreItemBatchLoader.h"
#include "app/steam/online/StoreItemProviders.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "engine/state/Container.h"
#include "engine/async/SharedFuture.h"
#include "tests/app/steam/online/keyless/KeylessTestSupport.h"

#include <QCoro/QCoroFuture>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

// The only path the fake server answers for store items; every store request in these cases goes
// here.
const QString itemsPath = QStringLiteral("/IStoreBrowseService/GetItems/v1/");

QJsonObject describedItem(int appId)
{
    return QJsonObject{
        {"success", 1},
        {"appid", appId},
        {"name", QStringLiteral("Game %1").arg(appId)},
        {"assets",
         QJsonObject{{"asset_url_format", QStringLiteral("steam/apps/%1/${FILENAME}?t=1").arg(appId)},
                     {"header", "header.jpg"},
                     {"library_hero", "library_hero.jpg"},
                     {"library_capsule", "library_600x900.jpg"}}},
    };
}

// Wraps items the way the store answers: `response.store_items`.
QByteArray itemsBody(const QJsonArray& items)
{
    return compactJson({{"response", QJsonObject{{"store_items", items}}}});
}

// Decodes the `input_json` query parameter and returns the `appid` of each `ids` entry in request
// order. It dereferences the parameter, so the request must carry it.
QList<int> idsAsked(const RecordedHttpRequest& request)
{
    const QJsonDocument input = QJsonDocument::fromJson(request.queryValue(QStringLiteral("input_json"))->toUtf8());
    QList<int> ids;
    for (const QJsonValue& id : input.object().value(QStringLiteral("ids")).toArray())
        ids.append(id.toObject().value(QStringLiteral("appid")).toInt());
    return ids;
}

// Expected image URL: the built-in assets base plus `/store_item_assets/` and the rest.
QString assets(const QString& rest)
{
    return build::steamStoreAssetsBase() + QStringLiteral("/store_item_assets/") + rest;
}

// A `QFuture` is not a `QCoro::Task`, so a coroutine lambda awaits it and lets `await` drive that
// task.
std::optional<StoreItem> awaitItem(QFuture<std::optional<StoreItem>> future)
{
    return await([](QFuture<std::optional<StoreItem>> pending) -> QCoro::Task<std::optional<StoreItem>> {
        co_return co_await pending;
    }(std::move(future)));
}

// The member order matters. `clockOverride` refers to `clock`, and `store` is built on
// `clientOf(server)`, so each is declared after what it uses. The language given here appears in
// the request context.
struct StoreTest : ::testing::Test {
    VirtualClock clock;
    ClockOverride clockOverride{clock};
    FakeHttpServer server;
    CapturedLog log;
    std::shared_ptr<SteamStoreClient> store = std::make_shared<SteamStoreClient>(clientOf(server), QStringLiteral("german"));
};

} // namespace

TEST(SteamImageUrls, AreBuiltOnTheBuiltInBases)
{
    EXPECT_EQ(steamCdnIconUrl(620, QStringLiteral("abc.jpg")),
              build::steamCdnBase() + QStringLiteral("/steamcommunity/public/images/apps/620/abc.jpg"));
    // Every `${FILENAME}` is replaced, including one inside the query.
    EXPECT_EQ(storeImageUrl(QStringLiteral("steam/apps/10/${FILENAME}?t=5&x=${FILENAME}"), QStringLiteral("h.jpg")),
              assets(QStringLiteral("steam/apps/10/h.jpg?t=5&x=h.jpg")));
    // Without a usable format, the header falls back to `header.jpg` under `steam/apps/<id>/`.
    EXPECT_EQ(fallbackStoreHeaderUrl(10), assets(QStringLiteral("steam/apps/10/header.jpg")));
}

TEST(SteamImageUrls, AStoreImageNameStaysInsideItsAppsFolderAndOutOfTheQuery)
{
    // The table uses one fixed format so that only the file name varies.
    const QString format = QStringLiteral("steam/apps/10/${FILENAME}?t=5");
    struct Row {
        const char* name;
        const char* url; // empty: refused
    };
    // Names with `?`, `#`, `%` or a space are percent-encoded, so they stay part of the path.
    // Names that are empty, that contain a `.` or `..` segment, or that contain a leading slash, a
    // double slash or a backslash are refused.
    const Row rows[] = {
        {"header.jpg", "steam/apps/10/header.jpg?t=5"},
        {"9246a1154a6a/header.jpg", "steam/apps/10/9246a1154a6a/header.jpg?t=5"},
        {"h.jpg?t=9&x=1#top", "steam/apps/10/h.jpg%3Ft%3D9%26x%3D1%23top?t=5"},
        {"100% done.jpg", "steam/apps/10/100%25%20done.jpg?t=5"},
        {"../../../../sub/evil.jpg", ""},
        {"a/../../b.jpg", ""},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"/root.jpg", ""},
        {"a//b.jpg", ""},
        {"a\\..\\b.jpg", ""},
    };
    for (const Row& row : rows) {
        // An empty `url` in a row means refused, and a refusal is a null `QString`.
        const QString expected = *row.url ? assets(QString::fromUtf8(row.url)) : QString();
        EXPECT_EQ(storeImageUrl(format, QString::fromUtf8(row.name)), expected) << row.name;
    }
}

TEST(SteamImageUrls, AStoreFormatMustNameTheFileInItsPathAndNeverClimb)
{
    struct Row {
        const char* format;
        const char* url; // for "header.jpg"; empty: refused
    };
    // Some dots are accepted: those in a segment that is not only dots (`..a`), and those after
    // the path in the query or fragment. Refused formats include dot segments in any
    // percent-encoded spelling, a `.` segment and `${FILENAME}` outside the last path segment. So
    // are a format that names the file only in its query or fragment, or not at all, and an empty
    // format.
    const Row rows[] = {
        {"steam/apps/620/${FILENAME}?t=1700000000", "steam/apps/620/header.jpg?t=1700000000"},
        {"steam/apps/620/${FILENAME}", "steam/apps/620/header.jpg"},
        {"steam/apps/620/..a/${FILENAME}?t=../..", "steam/apps/620/..a/header.jpg?t=../.."},
        {"steam/apps/620/${FILENAME}#../..", "steam/apps/620/header.jpg#../.."},
        {"../../../x/${FILENAME}", ""},
        {"steam/apps/1/%2e%2e/%2e%2e/${FILENAME}", ""},
        {"steam/apps/1/%2E./${FILENAME}", ""},
        {"steam/apps/1/.%2E/${FILENAME}", ""},
        {"steam/apps/1/%252e%252e/${FILENAME}", ""},
        {"steam/apps/1/..%2f..%2f${FILENAME}", ""},
        {"steam/apps/1/..\\..\\${FILENAME}", ""},
        {"steam/apps/./1/${FILENAME}", ""},
        {"steam/apps/1/${FILENAME}/..", ""},
        {"steam/apps/1/header.jpg", ""},
        {"steam/apps/1/header.jpg?f=${FILENAME}", ""},
        {"steam/apps/1/header.jpg#${FILENAME}", ""},
        {"", ""},
    };
    // Of the length a real format never comes near: the longest accepted, one more refused.
    const QString longest = QStringLiteral("steam/apps/620/") + QString(longestStoreAssetFormat - 27, u'a')
        + QStringLiteral("/${FILENAME}");
    // The prefix is 15 characters and `/${FILENAME}` is 12, so filling with
    // `longestStoreAssetFormat - 27` letters gives exactly the limit.
    ASSERT_EQ(longest.size(), longestStoreAssetFormat);
    EXPECT_EQ(storeImageUrl(longest, QStringLiteral("header.jpg")),
              assets(QString(longest).replace(QStringLiteral("${FILENAME}"), QStringLiteral("header.jpg"))));
    EXPECT_TRUE(isStoreAssetFormatUsable(longest));
    // One character over the limit makes the format unusable, and the URL for it is refused as
    // well.
    EXPECT_FALSE(isStoreAssetFormatUsable(QLatin1Char('a') + longest));
    EXPECT_EQ(storeImageUrl(QLatin1Char('a') + longest, QStringLiteral("header.jpg")), QString());
    for (const Row& row : rows) {
        const QString format = QString::fromUtf8(row.format);
        const QString expected = *row.url ? assets(QString::fromUtf8(row.url)) : QString();
        EXPECT_EQ(storeImageUrl(format, QStringLiteral("header.jpg")), expected) << row.format;
        // `isStoreAssetFormatUsable` agrees with `storeImageUrl` on every row: usable exactly when
        // a URL is built.
        EXPECT_EQ(isStoreAssetFormatUsable(format), *row.url != 0) << row.format;
    }
}

TEST_F(StoreTest, AnItemWhoseFormatIsRefusedHasNoImagesAndOneWarning)
{
    // One format is refused for an encoded climb and one for its length.
    const QString rows[] = {
        QStringLiteral("steam/apps/10/%2e%2e/%2e%2e/${FILENAME}?t=1"),
        // 200,000 characters: three request lines of that size per app otherwise.
        QStringLiteral("steam/apps/10/") + QString(200000, u'x') + QStringLiteral("/${FILENAME}?t=1"),
    };
    for (const QString& format : rows) {
        SCOPED_TRACE(format.left(40).toStdString());
        // The sink is cleared so that each row counts only its own warning.
        log.sink->clear();
        QJsonObject refused = describedItem(10);
        QJsonObject refusedAssets = refused.value("assets").toObject();
        refusedAssets.insert("asset_url_format", format);
        refused.insert("assets", refusedAssets);
        server.on("GET", itemsPath, FakeHttpAnswer::json(itemsBody({refused, describedItem(20)})));

        const QHash<int, StoreItem> items = await(store->fetchStoreItems({10, 20}));
        // The refused item keeps its id and name but loses all three image URLs, with no fallback
        // header; item 20 in the same answer is unaffected.
        EXPECT_EQ(items.value(10), (StoreItem{10, QStringLiteral("Game 10"), std::nullopt, std::nullopt, std::nullopt}));
        EXPECT_EQ(items.value(20).headerUrl, assets(QStringLiteral("steam/apps/20/header.jpg?t=1")));
        ASSERT_EQ(log.warnings().size(), 1);
        EXPECT_TRUE(log.warnings().first().startsWith(QStringLiteral("[store] 10: asset_url_format"))) << log.warnings().first().toStdString();
        // The warning quotes the start of the format and stays under 400 characters, so a
        // 200,000-character format is not copied into the log whole.
        EXPECT_TRUE(log.warnings().first().contains(QLatin1Char('"') + format.left(40))) << log.warnings().first().toStdString();
        EXPECT_TRUE(log.warnings().first().contains(QStringLiteral("longer than 4096 characters")));
        EXPECT_LT(log.warnings().first().size(), 400);
    }
}

TEST_F(StoreTest, AnImageWhoseNameIsRefusedIsAbsentAndTheOthersStay)
{
    QJsonObject item = describedItem(10);
    QJsonObject itemAssets = item.value("assets").toObject();
    // A climbing header name is refused, while the hero name's `?` and `#` are encoded into the
    // path.
    itemAssets.insert("header", "../../../../app/10/header.jpg");
    itemAssets.insert("library_hero", "hero.jpg?t=1#");
    item.insert("assets", itemAssets);
    server.on("GET", itemsPath, FakeHttpAnswer::json(itemsBody({item})));

    const QHash<int, StoreItem> items = await(store->fetchStoreItems({10}));
    ASSERT_TRUE(items.contains(10));
    // Only the refused image is absent, and the other two URLs are still built.
    EXPECT_EQ(items[10].headerUrl, std::nullopt);
    EXPECT_EQ(items[10].heroUrl, assets(QStringLiteral("steam/apps/10/hero.jpg%3Ft%3D1%23?t=1")));
    EXPECT_EQ(items[10].capsuleUrl, assets(QStringLiteral("steam/apps/10/library_600x900.jpg?t=1")));
}

TEST_F(StoreTest, TheRequestCarriesItsInputJsonInOrderAndNothingGoesOutForNoApps)
{
    // No ids means an empty result without any request.
    EXPECT_TRUE(await(store->fetchStoreItems({})).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());

    server.on("GET", itemsPath, FakeHttpAnswer::json(itemsBody({})));
    await(store->fetchStoreItems({20, 10}));
    ASSERT_EQ(server.requests().size(), 1);
    // The ids keep the caller's order (20 before 10), and the context carries the language given
    // to the client.
    EXPECT_EQ(server.requests().first().queryValue(QStringLiteral("input_json")),
              QStringLiteral(R"({"ids":[{"appid":20},{"appid":10}],"context":{"language":"german","country_code":"US",)"
                             R"("steam_realm":1},"data_request":{"include_assets":true}})"));
}

TEST_F(StoreTest, ItemsAreReadOnlyWhenDescribedWithSuccess)
{
    // The item 30 variant holds a number as its name and a fractional appid; the expected map
    // shows them read as the text "42" and as app 30.
    QJsonObject numberName = describedItem(30);
    numberName.insert("name", 42);
    numberName.insert("appid", 30.7);
    // Without a name and a header, item 40 keeps an empty name and its other two images.
    QJsonObject noHeader = describedItem(40);
    QJsonObject noHeaderAssets = noHeader.value("assets").toObject();
    noHeaderAssets.remove("header");
    noHeader.insert("assets", noHeaderAssets);
    noHeader.remove("name");
    // A `success` other than 1, as for item 50, drops the item from the map.
    QJsonObject failed = describedItem(50);
    failed.insert("success", 2);
    // Item 60 has no `assets` object and is missing from the expected map, while item 70 keeps its
    // name but has no URLs because its assets lack a format.
    QJsonObject noAssets = describedItem(60);
    noAssets.remove("assets");
    QJsonObject noFormat = describedItem(70);
    QJsonObject noFormatAssets = noFormat.value("assets").toObject();
    noFormatAssets.remove("asset_url_format");
    noFormat.insert("assets", noFormatAssets);
    server.on("GET", itemsPath, FakeHttpAnswer::json(itemsBody({describedItem(10), numberName, noHeader, failed, noAssets, noFormat})));

    const QHash<int, StoreItem> items = await(store->fetchStoreItems({10, 30, 40, 50, 60, 70}));
    const QHash<int, StoreItem> expected{
        {10, {10, QStringLiteral("Game 10"), assets(QStringLiteral("steam/apps/10/header.jpg?t=1")),
              assets(QStringLiteral("steam/apps/10/library_hero.jpg?t=1")),
              assets(QStringLiteral("steam/apps/10/library_600x900.jpg?t=1"))}},
        {30, {30, QStringLiteral("42"), assets(QStringLiteral("steam/apps/30/header.jpg?t=1")),
              assets(QStringLiteral("steam/apps/30/library_hero.jpg?t=1")),
              assets(QStringLiteral("steam/apps/30/library_600x900.jpg?t=1"))}},
        {40, {40, QString(), std::nullopt, assets(QStringLiteral("steam/apps/40/library_hero.jpg?t=1")),
              assets(QStringLiteral("steam/apps/40/library_600x900.jpg?t=1"))}},
        {70, {70, QStringLiteral("Game 70"), std::nullopt, std::nullopt, std::nullopt}},
    };
    EXPECT_EQ(items, expected);
}

// Unlike an absent field, a field present with the wrong type fails the whole batch, even though
// item 1 in the same answer is well described.
TEST_F(StoreTest, AValueOfTheWrongTypeFailsTheWholeReadAtErrorLevel)
{
    QJsonObject textId = describedItem(10);
    textId.insert("appid", "10");
    QJsonObject listAssets = describedItem(20);
    listAssets.insert("assets", QJsonArray{});
    QJsonObject numberHeader = describedItem(30);
    QJsonObject numberHeaderAssets = numberHeader.value("assets").toObject();
    numberHeaderAssets.insert("header", 5);
    numberHeader.insert("assets", numberHeaderAssets);
    for (const QJsonObject& item : {textId, listAssets, numberHeader}) {
        log.sink->clear();
        server.on("GET", itemsPath, FakeHttpAnswer::json(itemsBody({describedItem(1), item})));
        EXPECT_TRUE(failureOfTask(store->fetchStoreItems({1, 10, 20, 30})));
        // Bad data is logged once at error level with the count of app ids asked for, while a
        // transport failure such as the 502 below is a warning.
        EXPECT_EQ(log.errors(), QStringList{QStringLiteral("[store] items(4 appIds) errored")});
    }
    log.sink->clear();
    server.on("GET", itemsPath, FakeHttpAnswer::withStatus(502));
    EXPECT_TRUE(failureOfTask(store->fetchStoreItems({1, 2})));
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_TRUE(log.warnings().first().startsWith(QStringLiteral("[store] items(2 appIds) failed: ")));
}

TEST_F(StoreTest, OneBurstOfRequestsGoesOutInChunksOfFiftyOneAfterAnother)
{
    // 120 apps; every seventh is unknown to the store, and the second chunk fails.
    QList<int> appIds;
    // 120 ids make chunks of 50, 50 and 20.
    for (int appId = 1; appId <= 120; ++appId)
        appIds.append(appId);
    // Leaves out every multiple of 7, so those ids are unknown to the store in a successful
    // answer.
    const auto bodyFor = [](int first, int last) {
        QJsonArray items;
        for (int appId = first; appId <= last; ++appId) {
            if (appId % 7 != 0)
                items.append(describedItem(appId));
        }
        return itemsBody(items);
    };
    // The `once` answers are used in order. The first is held until `release`, which lets the test
    // see whether the second chunk waits for it.
    server.once("GET", itemsPath, FakeHttpAnswer::json(bodyFor(1, 50)).held());
    server.once("GET", itemsPath, FakeHttpAnswer::withStatus(500));
    server.once("GET", itemsPath, FakeHttpAnswer::json(bodyFor(101, 120)));
    const auto loader = std::make_shared<StoreItemBatchLoader>(store);

    QList<QFuture<std::optional<StoreItem>>> futures;
    for (const int appId : appIds)
        futures.append(loader->loadStoreItem(appId));
    // App 1 is already waiting, so asking again adds no id to any request.
    loader->loadStoreItem(1); // waiting already: not asked twice

    ASSERT_TRUE(server.waitForRequests(1));
    // After the event loop runs for 50 ms there is still one request: chunks are sent one after
    // another, not side by side.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(server.requests().size(), 1) << "the next chunk waits for the answer of this one";
    server.release();
    // App 120 is in the last chunk, so once its future is finished all three requests have gone
    // out.
    ASSERT_TRUE(spinUntil([&] { return futures.last().isFinished(); }));

    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(idsAsked(server.requests()[0]), appIds.mid(0, 50));
    EXPECT_EQ(idsAsked(server.requests()[1]), appIds.mid(50, 50));
    EXPECT_EQ(idsAsked(server.requests()[2]), appIds.mid(100, 20));

    for (const int appId : appIds) {
        SCOPED_TRACE(appId);
        // Futures were added for 1..120 in order, so app N is at index N-1.
        const std::optional<StoreItem> item = futures[appId - 1].result();
        // The whole failed chunk gives no item, including its multiples of 7.
        if (appId > 50 && appId <= 100) {
            EXPECT_EQ(item, std::nullopt);
        } else if (appId % 7 == 0) {
            // An id left out of a successful answer is not absent: it gets an empty name and the
            // fallback header.
            EXPECT_EQ(item, (StoreItem{appId, QString(), fallbackStoreHeaderUrl(appId), std::nullopt, std::nullopt}));
        } else {
            ASSERT_TRUE(item);
            EXPECT_EQ(item->name, QStringLiteral("Game %1").arg(appId));
        }
    }

    // Answered ids come back without traffic; the failed chunk's ids are asked again
    // once a minute has passed since the failure.
    server.on("GET", itemsPath, FakeHttpAnswer::json(bodyFor(60, 60)));
    // App 7 was answered, so it comes back from what the loader kept, without a request.
    EXPECT_EQ(awaitItem(loader->loadStoreItem(7)),
              (StoreItem{7, QString(), fallbackStoreHeaderUrl(7), std::nullopt, std::nullopt}));
    EXPECT_EQ(server.requests().size(), 3);
    // The failure happened at virtual time zero. At 59,999 ms app 60 still gives its kept absent
    // answer and nothing is sent.
    clock.advance(59'999ms);
    EXPECT_EQ(awaitItem(loader->loadStoreItem(60)), std::nullopt);
    EXPECT_EQ(server.requests().size(), 3);
    clock.advance(1ms);
    // At exactly 60 s the id is asked again, alone in its own request.
    EXPECT_EQ(awaitItem(loader->loadStoreItem(60))->name, QStringLiteral("Game 60"));
    ASSERT_EQ(server.requests().size(), 4);
    EXPECT_EQ(idsAsked(server.requests()[3]), QList<int>{60});
}

TEST_F(StoreTest, TheStoreItemHoldersOfOneTurnShareOneRequest)
{
    server.on("GET", itemsPath, FakeHttpAnswer::json(itemsBody({describedItem(10)})));
    const auto loader = std::make_shared<StoreItemBatchLoader>(store);
    // The container is overridden to hand out this test's loader, so both providers share it.
    Container container(Overrides().add(storeItemBatchLoaderProvider, ValueProvider<std::shared_ptr<StoreItemBatchLoader>>(
                                                                          [loader](Ref) { return loader; })));

    // Both futures are requested in the same turn of the event loop, so their ids go out together
    // in one request, in order 10 then 20.
    const auto first = container.future(storeItemProvider(10));
    const auto second = container.future(storeItemProvider(20));
    ASSERT_TRUE(spinUntil([&] { return first.isFinished() && second.isFinished(); }));
    EXPECT_EQ(first.result()->name, QStringLiteral("Game 10"));
    EXPECT_EQ(second.result(), (StoreItem{20, QString(), fallbackStoreHeaderUrl(20), std::nullopt, std::nullopt}));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(idsAsked(server.requests().first()), (QList<int>{10, 20}));
    // Once settled, the provider's value can be read without waiting.
    EXPECT_EQ(container.read(storeItemProvider(10)).value()->appId, 10);
}

TEST_F(StoreTest, AFailedRequestIsAskedAgainThroughTheHoldersInUseAMinuteLater)
{
    QList<int> appIds;
    QJsonArray described;
    for (int appId = 10; appId < 25; ++appId) {
        appIds.append(appId);
        described.append(describedItem(appId));
    }
    // The first request fails with 503 and every later one describes all 15 apps.
    server.once("GET", itemsPath, FakeHttpAnswer::withStatus(503));
    server.on("GET", itemsPath, FakeHttpAnswer::json(itemsBody(described)));
    const auto loader = std::make_shared<StoreItemBatchLoader>(store);
    Container container(Overrides().add(storeItemBatchLoaderProvider, ValueProvider<std::shared_ptr<StoreItemBatchLoader>>(
                                                                          [loader](Ref) { return loader; })));
    Container* const pages = &container;
    QHash<int, std::optional<StoreItem>> shown;
    QList<Subscription> watching;
    for (const int appId : appIds) {
        // Only settled values are recorded, so `shown` fills up once each holder has its answer.
        watching.append(pages->listen(storeItemProvider(appId), [&shown, appId](const AsyncValue<std::optional<StoreItem>>& value) {
            if (const auto* item = value.settledValue())
                shown.insert(appId, *item);
        }, true));
    }
    // After the failure, all 15 holders have settled on an absent item.
    ASSERT_TRUE(spinUntil([&] { return shown.size() == appIds.size(); }));
    for (const int appId : appIds)
        EXPECT_EQ(shown.value(appId), std::nullopt) << appId;
    ASSERT_EQ(server.requests().size(), 1);

    // Read again within the minute: the absent answer stands, nothing is sent.
    clock.advance(30s);
    for (const int appId : appIds)
        EXPECT_EQ(awaitItem(container.future(storeItemProvider(appId))), std::nullopt);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(server.requests().size(), 1);

    // A minute after the failure, the holders in use ask again, in one request.
    clock.advance(30s);
    ASSERT_TRUE(spinUntil([&] {
        return std::all_of(appIds.cbegin(), appIds.cend(), [&](int appId) { return shown.value(appId).has_value(); });
    }));
    ASSERT_EQ(server.requests().size(), 2);
    // The retry carries all 15 ids in one request, in their original order.
    EXPECT_EQ(idsAsked(server.requests()[1]), appIds);
    EXPECT_EQ(shown.value(12)->name, QStringLiteral("Game 12"));
    EXPECT_EQ(container.read(storeItemProvider(12)).value()->name, QStringLiteral("Game 12"));
    // The listeners are closed while `shown` and the container still exist.
    for (Subscription& subscription : watching)
        subscription.close();
}
