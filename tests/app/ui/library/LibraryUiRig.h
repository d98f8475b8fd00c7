#pragma once

#include "app/content/ContentProviders.h"
#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/RunningGameHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/online/SteamStoreClient.h"
#include "app/steam/online/StoreItemBatchLoader.h"
#include "app/steam/online/StoreItemProviders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/sync/progress/ProgressHolders.h"
#include "app/ui/library/NetworkImageLoader.h"
#include "engine/http/HttpClient.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/Container.h"
#include "engine/state/StreamProvider.h"
#include "tests/support/FakeHttpServer.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QUrlQuery>

#include <map>
#include <memory>

namespace kestrovin::test {

// Answers every image with one colour, or fails; counts loads and evictions.
class SolidImageLoader final : public NetworkImageLoader {
public:
    QColor color = QColor(200, 40, 40);
    bool fail = false;
    int loads = 0;
    int evictions = 0;
    QStringList urls;
    QList<QSize> sizes;

    QCoro::Task<QImage> load(QUrl url, QSize size) override
    {
        ++loads;
        urls.append(url.toString());
        sizes.append(size);
        // A local file that is not there fails like the real loader.
        if (fail || (url.isLocalFile() && !QFile::exists(url.toLocalFile())) || url.toString().contains("fail"))
            co_return QImage();
        QImage image(size.isEmpty() ? QSize(20, 30) : size, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        co_return image;
    }
    QCoro::Task<> evict(QUrl) override
    {
        ++evictions;
        co_return;
    }
};

inline OwnedGame libraryGame(int appId, const QString& name = {})
{
    return OwnedGame{appId, name.isEmpty() ? QStringLiteral("Game %1").arg(appId) : name, 10, true};
}

inline QList<OwnedGame> manyGames(int count)
{
    QList<OwnedGame> games;
    for (int i = 0; i < count; ++i)
        games.append(libraryGame(1000 + i));
    return games;
}

// The holders the library page and its cards read, in a container of their own: the
// library list and progress from fields of the rig, the store over a fake server on
// 127.0.0.1 (answering every app as undescribed, so covers fall back to the header
// URL), images from a SolidImageLoader.
struct LibraryUiRig {
    QString steamId = QStringLiteral("76561197960287930");
    std::shared_ptr<QPromise<QList<OwnedGame>>> games = std::make_shared<QPromise<QList<OwnedGame>>>();
    std::map<int, GameProgress> progress;
    QMap<int, ContentIndexEntry> content;
    std::optional<int> running;
    FakeHttpServer store;
    std::shared_ptr<SolidImageLoader> images = std::make_shared<SolidImageLoader>();
    std::unique_ptr<Container> container;

    LibraryUiRig()
    {
        games->start();
        store.on("GET", QStringLiteral("/IStoreBrowseService/GetItems/v1/"),
                 FakeHttpAnswer::json(R"({"response":{"store_items":[]}})"));
        container = std::make_unique<Container>(overrides());
    }

    ~LibraryUiRig()
    {
        container.reset();
        // A list still loading ends with a value, so nothing awaits a future without one.
        if (!games->future().isFinished()) {
            games->addResult(QList<OwnedGame>());
            games->finish();
        }
    }

    // A new container with these holders over `base` (the shell's, say).
    void rebuildContainer(Overrides base)
    {
        container.reset();
        container = std::make_unique<Container>(overrides(std::move(base)));
    }

    // The list is the account's: after a change of `steamId` and an invalidation of
    // steamIdProvider it loads again from `games`.
    Overrides overrides(Overrides base = Overrides())
    {
        return base
            .add(steamIdProvider, ValueProvider<QString>([this](Ref) { return steamId; }))
            .add(libraryGamesProvider, AsyncProvider<QList<OwnedGame>>([this](Ref ref) -> QCoro::Task<QList<OwnedGame>> {
                     ref.watch(steamIdProvider);
                     QFuture<QList<OwnedGame>> future = games->future();
                     co_return co_await future;
                 }))
            .add(localSteamSnapshotProvider,
                 AsyncProvider<LocalSteamSnapshot>([](Ref) -> QCoro::Task<LocalSteamSnapshot> { co_return {}; }))
            .addFamily(gameProgressProvider, AsyncFamily<GameProgress>([this](Ref, int appId) -> QCoro::Task<GameProgress> {
                           const auto it = progress.find(appId);
                           co_return it == progress.end() ? GameProgress{} : it->second;
                       }))
            .addFamily(cachedProgressProvider,
                       AsyncFamily<std::optional<GameProgress>>(
                           [this](Ref, int appId) -> QCoro::Task<std::optional<GameProgress>> {
                               const auto it = progress.find(appId);
                               co_return it == progress.end() ? std::nullopt : std::optional<GameProgress>(it->second);
                           }))
            .add(storeItemBatchLoaderProvider, ValueProvider<std::shared_ptr<StoreItemBatchLoader>>([this](Ref) {
                     HttpClientOptions options;
                     auto client = std::make_shared<SteamStoreClient>(std::make_unique<HttpClient>(store.baseUrl(), options),
                                                                      QStringLiteral("english"));
                     return std::make_shared<StoreItemBatchLoader>(client);
                 }))
            .add(runningAppIdProvider,
                 StreamProvider<std::optional<int>>(StreamEmits::changesOnly,
                                                    [this](Ref, StreamSink<std::optional<int>> sink) { sink.add(running); }))
            .add(contentIndexEntriesProvider, ValueProvider<QMap<int, ContentIndexEntry>>([this](Ref) { return content; }))
            .addFamily(libraryHeroFileProvider,
                       AsyncFamily<std::optional<QString>>([](Ref, int) -> QCoro::Task<std::optional<QString>> {
                           co_return std::nullopt;
                       }))
            .add(networkImageLoaderProvider,
                 ValueProvider<std::shared_ptr<NetworkImageLoader>>([this](Ref) {
                     return std::shared_ptr<NetworkImageLoader>(images);
                 }));
    }

    void showGames(const QList<OwnedGame>& list)
    {
        games->addResult(list);
        games->finish();
    }

    // The app ids of each GetItems request so far.
    QList<QList<int>> storeRequests() const
    {
        QList<QList<int>> requests;
        for (const RecordedHttpRequest& request : store.requestsTo("GET", QStringLiteral("/IStoreBrowseService/GetItems/v1/"))) {
            const QJsonDocument input = QJsonDocument::fromJson(request.queryValue(QStringLiteral("input_json"))->toUtf8());
            QList<int> ids;
            for (const QJsonValue& id : input.object().value(QStringLiteral("ids")).toArray())
                ids.append(id.toObject().value(QStringLiteral("appid")).toInt());
            requests.append(ids);
        }
        return requests;
    }
};

} // namespace kestrovin::test
