// Library page speed with 5,000 games: a search or filter keystroke until the grid is
// repainted (goal: under 16 ms), and one scroll frame's layout and paint of the rows in
// view (goal: under 16 ms at the 99th percentile). Store items and images are answered
// at once from memory, so the figures are the page's own work.
#include "bench/BenchFigures.h"
#include "bench/BenchIterations.h"
#include "app/content/ContentProviders.h"
#include "app/core/SettingsNotifier.h"
#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/RunningGameHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/online/StoreItemProviders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/sync/progress/ProgressHolders.h"
#include "app/ui/library/LibraryBody.h"
#include "app/ui/library/LibraryGrid.h"
#include "app/ui/library/LibraryPage.h"
#include "app/ui/library/LibrarySearchQuery.h"
#include "app/ui/library/NetworkImageLoader.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/Container.h"
#include "engine/state/StreamProvider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace kestrovin;
using namespace kestrovin::bench;

namespace {

// Answers like a hit in the memory cache: the decoded image is there already, shared,
// not made anew for each load.
class SolidLoader final : public NetworkImageLoader {
public:
    // Answers from memory: an empty size becomes 60 x 90. Images are kept per width and height, so
    // the first request for a size fills one and later requests return that same image, which
    // QImage shares by its implicit sharing.
    QCoro::Task<QImage> load(QUrl, QSize size) override
    {
        const QSize side = size.isEmpty() ? QSize(60, 90) : size;
        QImage& image = m_decoded[qMakePair(side.width(), side.height())];
        if (image.isNull()) {
            image = QImage(side, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(90, 120, 160));
        }
        co_return image;
    }
    QCoro::Task<> evict(QUrl) override { co_return; }

private:
    // Grows by one entry for each distinct size asked for, and is never cleared.
    QMap<QPair<int, int>, QImage> m_decoded;
};

// Names are built from two of the ten words plus the index. For example, i = 23 gives "Fall Ash
// 23". Ids run from 10000 upward.
QList<OwnedGame> games(int count)
{
    static const QStringList words{"Lantern", "Vale", "Ash", "Fall", "Iron", "Tide", "Echo", "Crown", "Star", "Deep"};
    QList<OwnedGame> list;
    for (int i = 0; i < count; ++i) {
        const QString name = words[i % 10] + QLatin1Char(' ') + words[(i / 10) % 10] + QStringLiteral(" %1").arg(i);
        list.append(OwnedGame{10000 + i, name, 5000 - i, true});
    }
    return list;
}

std::unique_ptr<Container> makeContainer(const QList<OwnedGame>& list)
{
    // One loader for the whole container, so its store of decoded images is shared by every card.
    auto loader = std::make_shared<SolidLoader>();
    return std::make_unique<Container>(
        Overrides()
            .add(steamIdProvider, ValueProvider<QString>([](Ref) { return QStringLiteral("76561197960287930"); }))
            .add(libraryGamesProvider,
                 AsyncProvider<QList<OwnedGame>>([list](Ref) -> QCoro::Task<QList<OwnedGame>> { co_return list; }))
            .add(localSteamSnapshotProvider,
                 AsyncProvider<LocalSteamSnapshot>([](Ref) -> QCoro::Task<LocalSteamSnapshot> { co_return {}; }))
            .addFamily(gameProgressProvider, AsyncFamily<GameProgress>([](Ref, int appId) -> QCoro::Task<GameProgress> {
                           co_return GameProgress{false, 40, appId % 41};
                       }))
            .addFamily(cachedProgressProvider,
                       AsyncFamily<std::optional<GameProgress>>([](Ref, int appId) -> QCoro::Task<std::optional<GameProgress>> {
                           // The same value as the live progress holder, so a filter gives one
                           // result whichever of the two holders the page reads.
                           co_return GameProgress{false, 40, appId % 41};
                       }))
            .addFamily(storeItemProvider,
                       AsyncFamily<std::optional<StoreItem>>([](Ref, int appId) -> QCoro::Task<std::optional<StoreItem>> {
                           // These URLs are never fetched: SolidLoader ignores the URL and answers
                           // only by size.
                           co_return StoreItem{appId, {}, QStringLiteral("https://cdn/%1/h.jpg").arg(appId), std::nullopt,
                                               QStringLiteral("https://cdn/%1/c.jpg").arg(appId)};
                       }))
            .add(runningAppIdProvider,
                 StreamProvider<std::optional<int>>(StreamEmits::changesOnly,
                                                    [](Ref, StreamSink<std::optional<int>> sink) { sink.add(std::nullopt); }))
            .add(contentIndexEntriesProvider, ValueProvider<QMap<int, ContentIndexEntry>>([](Ref) {
                     return QMap<int, ContentIndexEntry>();
                 }))
            .add(networkImageLoaderProvider, ValueProvider<std::shared_ptr<NetworkImageLoader>>([loader](Ref) {
                     return std::shared_ptr<NetworkImageLoader>(loader);
                 })));
}

// Four passes, so events posted while earlier events are handled also get their turn.
void drain()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

struct OpenPage {
    // Declared before page, so the container is built first and destroyed last, and the page never
    // outlives the holders it reads.
    std::unique_ptr<Container> container = makeContainer(games(5000));
    LibraryPage page{*container};

    OpenPage()
    {
        page.resize(1440, 900);
        page.show();
        // There is no time limit: a page that never reaches the list state keeps this loop
        // running.
        while (page.state() != LibraryPageState::list)
            drain();
        drain();
    }
    LibraryGrid* grid() const { return page.body()->grid(); }
};

void BM_SearchKeystrokeToRepaint(benchmark::State& state)
{
    OpenPage open;
    // The queries grow and then shrink back to empty, so each cycle of eight ends on the full
    // list.
    const QStringList queries{"l", "la", "lan", "lant", "lan", "la", "l", ""};
    std::vector<qint64> nanos;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The index wraps with the modulo, so the ninth iteration starts again at "l".
        open.container->notifier(librarySearchQueryProvider).setQuery(queries[i++ % queries.size()]);
        QCoreApplication::processEvents();
        open.grid()->viewport()->repaint();
        nanos.push_back(timer.nsecsElapsed());
        drain(); // image loads of new cards land outside the measured keystroke
    }
    reportPercentiles(state, nanos);
}
BENCHMARK(BM_SearchKeystrokeToRepaint)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(200));

void BM_FilterKeystrokeToRepaint(benchmark::State& state)
{
    OpenPage open;
    const LibraryFilter filters[] = {LibraryFilter::hideCompleted, LibraryFilter::onlyCompleted, LibraryFilter::all};
    auto& settings = open.container->notifier(settingsProvider);
    // Warm: the progress holders of every game are made once.
    auto first = settings.setLibraryFilter(LibraryFilter::hideCompleted);
    // Twenty drains, that is 80 passes of events, before any measurement.
    for (int k = 0; k < 20; ++k)
        drain();
    std::vector<qint64> nanos;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Cycles through hide-completed, only-completed and all. The first pass moves away from
        // the filter the warm-up left set.
        auto save = settings.setLibraryFilter(filters[i++ % 3]);
        QCoreApplication::processEvents();
        open.grid()->viewport()->repaint();
        nanos.push_back(timer.nsecsElapsed());
        drain();
    }
    reportPercentiles(state, nanos);
}
BENCHMARK(BM_FilterKeystrokeToRepaint)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(60));

void BM_ScrollFrame(benchmark::State& state)
{
    OpenPage open;
    QScrollBar* bar = open.grid()->verticalScrollBar();
    std::vector<qint64> nanos;
    int value = 0;
    for (auto _ : state) {
        // Steps 37 pixels per frame and wraps to the top once past the maximum, so long runs keep
        // scrolling.
        value += 37;
        if (value > bar->maximum())
            value = 0;
        QElapsedTimer timer;
        timer.start();
        bar->setValue(value);
        open.grid()->viewport()->repaint();
        // Only the scroll-bar change and the synchronous repaint are timed. The drain that follows
        // is outside the measure.
        nanos.push_back(timer.nsecsElapsed());
        drain();
    }
    reportPercentiles(state, nanos);
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(2000));

} // namespace

// Without a platform set, Qt uses the offscreen one so the page can be shown without a display.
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
