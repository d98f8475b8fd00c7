// The library grid with 2,000 games whose 600 x 900 JPEG covers a server on 127.0.0.1
// serves, through the real image cache (download, disk, decode at the drawn size,
// bounded memory), scrolled from top to bottom one row at a time, each step waiting
// until the covers in view are shown. It checks that only the cards of the rows in view
// and one row either side hold decoded covers and that the memory cache stays within
// its byte budget, and reports the process's resident memory (VmRSS, VmHWM).
//
// Then a fast scroll through 5,000 games, a page per frame, against a server whose every
// answer trickles in over about a third of a second: it reports the most downloads that
// server had at once and how many it was asked for in all.
#include "bench/BenchFigures.h"
#include "app/content/ContentProviders.h"
#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/RunningGameHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/online/StoreItemProviders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/sync/progress/ProgressHolders.h"
#include "app/ui/library/GameImages.h"
#include "app/ui/library/ImageCacheLoader.h"
#include "app/ui/library/LibraryBody.h"
#include "app/ui/library/LibraryCard.h"
#include "app/ui/library/LibraryGrid.h"
#include "app/ui/library/LibraryPage.h"
#include "app/ui/library/RetryingNetworkImage.h"
#include "engine/channels/ChannelRegistry.h"
#include "engine/images/ImageCache.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/Container.h"
#include "engine/state/StreamProvider.h"
#include "host/plugins/SqlitePlugin.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/StreamingHttpServer.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace kestrovin;
using namespace kestrovin::bench;
using namespace kestrovin::test;

namespace {

// The server answers app ids 10000 to 11999, the same ids that servedGames hands out.
constexpr int gameCount = 2000;
// 96 MiB, that is 100,663,296 bytes: given to the image cache and compared with the peak of its
// memoryBytes.
constexpr qint64 memoryBudget = 96 * 1024 * 1024;

// One 600 x 900 gradient encoded as JPEG at quality 85. It is built once per benchmark, and the
// same bytes answer every cover path.
QByteArray coverJpeg()
{
    QImage image(600, 900, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 600, 900);
    gradient.setColorAt(0, QColor(30, 60, 120));
    gradient.setColorAt(1, QColor(200, 120, 40));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

// Whether a card's cover holds a decoded picture now.
bool holdsDecodedCover(const LibraryCard& card)
{
    // Either cast yields null when the cover or its shown widget is of another kind, and that
    // counts as no decoded cover.
    const auto* cover = dynamic_cast<const StoreItemImage*>(card.cover());
    const auto* image = cover ? dynamic_cast<const RetryingNetworkImage*>(cover->shown()) : nullptr;
    return image && !image->image().isNull();
}

// True once the network image has left the loading phase, whether it succeeded or failed. A card
// whose shown cover is not a RetryingNetworkImage counts as not settled, so the wait keeps going.
bool settled(const LibraryCard& card)
{
    const auto* cover = dynamic_cast<const StoreItemImage*>(card.cover());
    const auto* image = cover ? dynamic_cast<const RetryingNetworkImage*>(cover->shown()) : nullptr;
    return image && image->phase() != RetryingNetworkImage::Phase::loading;
}

// Ids start at 10000 to match the served paths and the row arithmetic in the scroll loop.
QList<OwnedGame> servedGames(int count)
{
    QList<OwnedGame> games;
    for (int i = 0; i < count; ++i)
        games.append(OwnedGame{10000 + i, QStringLiteral("Served Game %1").arg(i), 100, true});
    return games;
}

// The library page's holders over `games`, whose covers are "/covers/<app id>.jpg" of
// `base`, loaded through `loader`.
std::unique_ptr<Container> servedCoverHolders(QList<OwnedGame> games, QString base,
                                              std::shared_ptr<NetworkImageLoader> loader)
{
    // The page sees a fixed library and a fake progress per game. Each store item's cover URLs
    // point at the given server, and images go through the given loader, so the benchmark can
    // inspect the same image cache the page fills.
    return std::make_unique<Container>(
        Overrides()
            .add(steamIdProvider, ValueProvider<QString>([](Ref) { return QStringLiteral("76561197960287930"); }))
            .add(libraryGamesProvider,
                 AsyncProvider<QList<OwnedGame>>([games](Ref) -> QCoro::Task<QList<OwnedGame>> { co_return games; }))
            .add(localSteamSnapshotProvider,
                 AsyncProvider<LocalSteamSnapshot>([](Ref) -> QCoro::Task<LocalSteamSnapshot> { co_return {}; }))
            .addFamily(gameProgressProvider, AsyncFamily<GameProgress>([](Ref, int appId) -> QCoro::Task<GameProgress> {
                           co_return GameProgress{false, 40, appId % 41};
                       }))
            .addFamily(storeItemProvider,
                       AsyncFamily<std::optional<StoreItem>>([base](Ref, int appId) -> QCoro::Task<std::optional<StoreItem>> {
                           // For example, base plus "/covers/10005.jpg" for app 10005, which is
                           // exactly one of the paths registered on the server.
                           const QString url = base + QStringLiteral("/covers/%1.jpg").arg(appId);
                           co_return StoreItem{appId, {}, url, std::nullopt, url};
                       }))
            .add(runningAppIdProvider,
                 StreamProvider<std::optional<int>>(StreamEmits::changesOnly,
                                                    [](Ref, StreamSink<std::optional<int>> sink) { sink.add(std::nullopt); }))
            .add(contentIndexEntriesProvider,
                 ValueProvider<QMap<int, ContentIndexEntry>>([](Ref) { return QMap<int, ContentIndexEntry>(); }))
            .add(networkImageLoaderProvider, ValueProvider<std::shared_ptr<NetworkImageLoader>>([loader](Ref) {
                     // Every read of the holder returns the same loader, so all cards share one
                     // image cache.
                     return std::shared_ptr<NetworkImageLoader>(loader);
                 })));
}

// Waits at most 10 s for the list state, running events in 10 ms slices, and returns whether the
// list was reached. The first benchmark ignores the result.
bool openList(LibraryPage& page)
{
    page.resize(1440, 900);
    page.show();
    QDeadlineTimer opening(10000);
    while (page.state() != LibraryPageState::list && !opening.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return page.state() == LibraryPageState::list;
}

void BM_ScrollTwoThousandServedCovers(benchmark::State& state)
{
    QWidget channelOwner;
    ChannelRegistry registry(&channelOwner);
    // The SQLite plugin sits on the registry that the image cache is given in its options.
    host::SqlitePlugin::registerWith(registry.registrarFor(QStringLiteral("SqlitePlugin")));
    QTemporaryDir dir;
    FakeHttpServer server;
    const QByteArray jpeg = coverJpeg();
    for (int i = 0; i < gameCount; ++i)
        server.on("GET", QStringLiteral("/covers/%1.jpg").arg(10000 + i),
                  FakeHttpAnswer::bytes(jpeg).withHeader("content-type", "image/jpeg"));

    ImageCacheOptions options;
    options.folder = dir.filePath(QStringLiteral("image_cache"));
    options.registry = &registry;
    options.programFolder = dir.path();
    options.memoryBudgetBytes = memoryBudget;
    auto cache = std::make_shared<ImageCache>(options);
    auto loader = std::make_shared<ImageCacheLoader>(cache);

    const std::unique_ptr<Container> container = servedCoverHolders(servedGames(gameCount), server.baseUrl(), loader);
    LibraryPage page(*container);
    openList(page);
    LibraryGrid* grid = page.body()->grid();
    QScrollBar* bar = grid->verticalScrollBar();

    int steps = 0;
    int maxCardsWithCovers = 0;
    int maxBandCards = 0;
    int strayCovers = 0;
    qint64 maxCacheBytes = 0;
    for (auto _ : state) {
        // The pitch is read once per iteration and held at 1 or more, so the scroll value always
        // advances.
        const int pitch = std::max(1, int(grid->gridLayout().rowPitch()));
        // The value is clamped to the maximum, and the loop ends after the step taken at the
        // maximum. For example, a maximum of 1000 and a pitch of 300 give 0, 300, 600, 900 and
        // 1000, which is five steps.
        for (int value = 0;; value = std::min(bar->maximum(), value + pitch)) {
            bar->setValue(value);
            // Paints at once instead of waiting for a later paint event, so the new position is
            // drawn before the wait starts.
            grid->viewport()->repaint();
            QDeadlineTimer shown(10000);
            // Waits up to 10 s for every current card to settle. A timeout just moves on to the
            // count, without an error.
            while (!shown.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                const bool all = std::all_of(grid->cards().begin(), grid->cards().end(),
                                             [](const auto& entry) { return settled(*entry.second); });
                if (all)
                    break;
            }
            ++steps;
            // The first and last rows that hold cards: the band that decoded covers may occupy.
            const auto [first, last] = grid->cardRows();
            const int columns = grid->gridLayout().columns;
            int withCovers = 0;
            for (const auto& [appId, card] : grid->cards()) {
                if (!holdsDecodedCover(*card))
                    continue;
                ++withCovers;
                // The list index is the app id minus 10000. With 6 columns, app 10013 is index 13,
                // which is row 2.
                const int row = (appId - 10000) / columns; // the list is in app id order
                if (row < first || row > last)
                    ++strayCovers;
            }
            maxCardsWithCovers = std::max(maxCardsWithCovers, withCovers);
            // Rows times columns. A partial last row makes this an upper bound, which the check at
            // the end compares with the count of cards holding covers.
            maxBandCards = std::max(maxBandCards, (last - first + 1) * columns);
            // The cache's memory use is sampled once per step, so only the peak at step ends is
            // recorded.
            maxCacheBytes = std::max(maxCacheBytes, cache->memoryBytes());
            if (value == bar->maximum())
                break;
        }
    }
    state.counters["steps"] = steps;
    // Every request the server saw during the run, including covers that were fetched again.
    state.counters["requests"] = double(server.requests().size());
    state.counters["band_cards_max"] = maxBandCards;
    state.counters["cards_with_covers_max"] = maxCardsWithCovers;
    state.counters["covers_outside_band"] = strayCovers;
    state.counters["cache_MiB_max"] = double(maxCacheBytes) / (1024 * 1024);
    state.counters["cache_budget_MiB"] = double(memoryBudget) / (1024 * 1024);
    state.counters["VmRSS_MiB"] = statusMiB("VmRSS:");
    state.counters["VmHWM_MiB"] = statusMiB("VmHWM:");
    // Fails the run when any decoded cover lies outside its band, the count of cards holding
    // covers exceeds the band's size, or the memory cache went over its budget.
    if (strayCovers > 0 || maxCardsWithCovers > maxBandCards || maxCacheBytes > memoryBudget)
        state.SkipWithError("decoded covers outside the band, or the memory cache over its budget");
}
// One iteration: a single pass already walks the whole list, and the counters describe that one
// pass.
BENCHMARK(BM_ScrollTwoThousandServedCovers)->Unit(benchmark::kSecond)->Iterations(1);

void BM_FastScrollFiveThousandSlowCovers(benchmark::State& state)
{
    QWidget channelOwner;
    ChannelRegistry registry(&channelOwner);
    host::SqlitePlugin::registerWith(registry.registrarFor(QStringLiteral("SqlitePlugin")));
    QTemporaryDir dir;
    // A 64 KiB chunked JPEG answer sent in 4 KiB pieces every 20 ms, which is 16 pieces over about
    // 320 ms.
    StreamingHttpServer::Answer slow{200, {{"content-type", "image/jpeg"}}, StreamingHttpServer::Framing::chunked, 64 * 1024};
    slow.pieceBytes = 4 * 1024;
    slow.pieceInterval = std::chrono::milliseconds(20);
    StreamingHttpServer server(slow);

    ImageCacheOptions options;
    options.folder = dir.filePath(QStringLiteral("image_cache"));
    options.registry = &registry;
    options.programFolder = dir.path();
    // No memory budget is set here, so the cache keeps whatever value ImageCacheOptions holds by
    // default.
    auto loader = std::make_shared<ImageCacheLoader>(std::make_shared<ImageCache>(options));
    const std::unique_ptr<Container> container = servedCoverHolders(servedGames(5000), server.baseUrl(), loader);
    LibraryPage page(*container);
    // Here a library that never opens fails the run, unlike in the first benchmark.
    if (!openList(page)) {
        state.SkipWithError("the library did not open");
        return;
    }
    LibraryGrid* grid = page.body()->grid();
    QScrollBar* bar = grid->verticalScrollBar();
    int frames = 0;
    for (auto _ : state) {
        // One page per step, with exactly one 16 ms slice of events per frame, whether or not the
        // covers in view have arrived.
        for (int value = 0;; value = std::min(bar->maximum(), value + bar->pageStep())) {
            bar->setValue(value);
            grid->viewport()->repaint();
            QDeadlineTimer frame(16);
            while (!frame.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 4);
            ++frames;
            if (value == bar->maximum())
                break;
        }
        // The last page's covers, and their retries, run out.
        QDeadlineTimer settling(3000);
        // Runs events for the full 3 s; there is no early exit, so the counters include requests
        // that started during this tail.
        while (!settling.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    state.counters["frames"] = frames;
    state.counters["requests"] = server.requestCount();
    // The peak number of requests the server was serving at the same moment.
    state.counters["most_at_once"] = server.mostAtOnce();
    state.counters["VmHWM_MiB"] = statusMiB("VmHWM:");
}
BENCHMARK(BM_FastScrollFiveThousandSlowCovers)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

// Without a platform set, Qt uses the offscreen one so the widgets work without a display. The
// QApplication has to exist before the benchmarks build any widget.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
