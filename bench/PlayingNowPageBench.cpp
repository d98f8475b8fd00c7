// Playing-now page with a 500-achievement game: the first view, from the holder's value
// to the laid-out page (goal: under 50 ms), and the 60 s reload that brings an equal
// value (goal: under 5 ms on the UI thread, touching no row widget). Store items,
// images and icons are answered at once from memory, so the figures are the page's
// own work.
#include "bench/BenchFigures.h"
#include "bench/BenchIterations.h"
#include "app/content/ContentProviders.h"
#include "app/content/NoContentSource.h"
#include "app/core/SettingsNotifier.h"
#include "app/steam/local/RunningGameHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/online/StoreItemProviders.h"
#include "app/sync/follow/FocusHolders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/sync/loader/GameDataHolders.h"
#include "app/ui/game/AchievementIconImages.h"
#include "app/ui/game/AchievementIconSource.h"
#include "app/ui/game/AchievementListItem.h"
#include "app/ui/game/AchievementListView.h"
#include "app/ui/game/AchievementSliverList.h"
#include "app/ui/game/PlayingNowPage.h"
#include "app/ui/library/NetworkImageLoader.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/Container.h"
#include "engine/state/StreamProvider.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QElapsedTimer>
#include <QLayout>
#include <QPromise>
#include <QScrollArea>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace kestrovin;
using namespace kestrovin::bench;

namespace {

constexpr int rowCount = 500;

class SolidLoader final : public NetworkImageLoader {
public:
    QCoro::Task<QImage> load(QUrl, QSize size) override
    {
        QImage image(size.isEmpty() ? QSize(60, 90) : size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(90, 120, 160));
        co_return image;
    }
    QCoro::Task<> evict(QUrl) override { co_return; }
};

class BenchFocus final : public FocusedGameNotifier {
public:
    std::optional<int> build(Ref) override { return std::nullopt; }
};

class BenchSettings final : public SettingsNotifier {
public:
    AppSettings build(Ref) override { return AppSettings(); }
};

GameAchievementsView bigView(int appId)
{
    using T = AchievementTag;
    const QList<QList<T>> tagSets{{}, {T::missable}, {T::storyGuaranteed}, {T::grind}, {T::ngPlus, T::dlc}, {T::online}};
    GameAchievementsView view;
    view.appId = appId;
    view.gameName = QStringLiteral("Lantern Vale: Ashes of the Iron Tide");
    for (int i = 0; i < rowCount; ++i) {
        AchievementRow row;
        row.apiName = QStringLiteral("ACH_%1").arg(i, 3, 10, QLatin1Char('0'));
        row.displayName = QStringLiteral("Keeper of the Lantern %1").arg(i);
        row.description = QStringLiteral("Light every beacon along the vale's northern ridge before the tide turns (%1).").arg(i);
        row.iconName = QStringLiteral("icon%1.jpg").arg(i);
        row.unlocked = i % 4 == 0;
        if (row.unlocked)
            row.unlockTime = 1700000000 + i * 3600;
        if (i % 7 != 0)
            row.globalPercent = (i * 37 % 1000) / 10.0;
        row.tags = tagSets[i % tagSets.size()];
        if (i % 11 == 0)
            row.unverifiedTags = {row.tags.isEmpty() ? T::grind : row.tags.first()};
        if (i % 3 == 0)
            row.hint = AchievementHint{QStringLiteral("Take the left fork after the second bridge."), std::nullopt, SpoilerLevel::none};
        view.rows.append(row);
    }
    return view;
}

// The holders the page watches, answered from memory. A game's load can be held
// open so that the page shows its spinner first and the value arrives on its own.
struct World {
    QHash<int, std::shared_ptr<QPromise<void>>> gates;
    int builds = 0;
    std::unique_ptr<Container> container;

    static QCoro::Task<GameAchievementsView> load(World* world, int appId)
    {
        ++world->builds;
        if (auto gate = world->gates.value(appId)) {
            QFuture<void> opened = gate->future();
            co_await opened;
        }
        co_return bigView(appId);
    }

    World()
    {
        auto loader = std::make_shared<SolidLoader>();
        Overrides overrides;
        overrides.add(focusedGameProvider, NotifierProvider<FocusedGameNotifier>([] { return std::make_unique<BenchFocus>(); }))
            .add(settingsProvider, NotifierProvider<SettingsNotifier>([] { return std::make_unique<BenchSettings>(); }))
            .add(steamIdProvider, ValueProvider<QString>([](Ref) { return QStringLiteral("76561197960287930"); }))
            .add(runningAppIdProvider,
                 StreamProvider<std::optional<int>>(StreamEmits::changesOnly,
                                                    [](Ref, StreamSink<std::optional<int>> sink) { sink.add(std::nullopt); }))
            .add(contentSourceProvider,
                 ValueProvider<std::shared_ptr<ContentSource>>([](Ref) { return std::make_shared<NoContentSource>(); }))
            .add(contentIndexEntriesProvider,
                 ValueProvider<QMap<int, ContentIndexEntry>>([](Ref) { return QMap<int, ContentIndexEntry>(); }))
            .addFamily(gameNameProvider, ValueFamily<QString>([](Ref, int) { return QString(); }))
            .addFamily(libraryHeroFileProvider, AsyncFamily<std::optional<QString>>(
                                                    [](Ref, int) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }))
            .addFamily(storeItemProvider,
                       AsyncFamily<std::optional<StoreItem>>([](Ref, int appId) -> QCoro::Task<std::optional<StoreItem>> {
                           co_return StoreItem{appId, {}, QStringLiteral("https://cdn/%1/h.jpg").arg(appId), std::nullopt,
                                               QStringLiteral("https://cdn/%1/c.jpg").arg(appId)};
                       }))
            .add(networkImageLoaderProvider, ValueProvider<std::shared_ptr<NetworkImageLoader>>([loader](Ref) {
                     return std::shared_ptr<NetworkImageLoader>(loader);
                 }))
            .add(achievementIconLookupProvider, ValueProvider<AchievementIconLookup>([](Ref) -> AchievementIconLookup {
                     return [](qint64, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
                 }))
            .add(achievementImageLoadProvider, ValueProvider<AchievementImageLoad>([](Ref) -> AchievementImageLoad {
                     return [](QUrl, QSize size) -> QCoro::Task<QImage> {
                         QImage image(size.isEmpty() ? QSize(64, 64) : size, QImage::Format_ARGB32_Premultiplied);
                         image.fill(QColor(200, 140, 60));
                         co_return image;
                     };
                 }))
            .addFamily(gameAchievementsProvider,
                       AsyncFamily<GameAchievementsView>([this](Ref, int appId) { return load(this, appId); }));
        container = std::make_unique<Container>(std::move(overrides));
    }

    ~World()
    {
        for (const auto& gate : std::as_const(gates))
            gate->finish();
        gates.clear();
        drain();
    }

    void gate(int appId)
    {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        gates[appId] = promise;
    }
    void open(int appId)
    {
        if (auto promise = gates.take(appId))
            promise->finish();
    }
    void focus(int appId) { container->notifier(focusedGameProvider).setState(appId); }

    static void drain()
    {
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    }
};

// Runs the posted layout requests and the layout of the scroll content, so that every
// row has its place.
void layOut(PlayingNowPage& page)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QWidget* content = page.listView()->scrollArea()->widget())
        content->layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Runs events until the condition holds; false after 10 s, so a broken step fails.
template<typename Done>
bool runUntil(Done done, const std::function<void()>& step = {})
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents();
        if (step)
            step();
    }
    return true;
}

bool rowsPlaced(PlayingNowPage& page)
{
    AchievementListView* list = page.listView();
    if (!list || list->rowList()->items().size() < 2)
        return false;
    // A new item sits at the parent's corner until the layout places it.
    const QList<AchievementListItem*> items = list->rowList()->items();
    return items.last()->y() > items.first()->y() && items.last()->height() > 0;
}

// A new game's spinner is up; its value arrives. Measured: the page reconciling the
// value, making its first batch of rows and laying itself out, then painting what is in
// view. The later batches follow on the next turns and are reported apart.
void BM_FirstViewOf500(benchmark::State& state)
{
    World world;
    PlayingNowPage page(*world.container);
    page.resize(1440, 900);
    page.show();
    World::drain();
    std::vector<qint64> nanos;
    std::vector<qint64> allRows;
    int appId = 1000;
    for (auto _ : state) {
        ++appId;
        world.gate(appId);
        world.focus(appId);
        World::drain(); // the new list with its spinner, outside the measure
        QElapsedTimer timer;
        timer.start();
        world.open(appId);
        if (!runUntil([&] { return rowsPlaced(page); }, [&] { layOut(page); })) {
            state.SkipWithError("the rows were never laid out");
            break;
        }
        page.repaint();
        const qint64 elapsed = timer.nsecsElapsed();
        nanos.push_back(elapsed);
        state.SetIterationTime(elapsed / 1e9);
        // Not the goal, for the record: until the last batch of rows is laid out too.
        const AchievementSliverList* rows = page.listView()->rowList();
        runUntil([&] { return rows->isComplete() && rowsPlaced(page); }, [&] { layOut(page); });
        allRows.push_back(timer.nsecsElapsed());
        World::drain(); // icon loads land outside the measure
    }
    reportPercentiles(state, nanos);
    std::sort(allRows.begin(), allRows.end());
    if (!allRows.empty())
        state.counters["all_rows_p50_ms"] = allRows[allRows.size() / 2] / 1e6;
}
BENCHMARK(BM_FirstViewOf500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(30));

// Counts the paint and layout events that reach the row widgets and their children.
class RowEventCounter final : public QObject {
public:
    explicit RowEventCounter(const AchievementSliverList* list)
    {
        for (AchievementListItem* item : list->items()) {
            item->installEventFilter(this);
            for (QWidget* child : item->findChildren<QWidget*>())
                child->installEventFilter(this);
        }
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize
            || event->type() == QEvent::Move)
            ++count;
        return false;
    }
};

int refreshesOf(const AchievementSliverList* list)
{
    int total = 0;
    for (const AchievementListItem* item : list->items())
        total += item->refreshCount();
    return total;
}

// The refresh loop invalidates the shown game and the same value comes back. Measured:
// everything the UI thread does from the invalidation until the reload is over.
void BM_EqualReloadOf500(benchmark::State& state)
{
    World world;
    PlayingNowPage page(*world.container);
    page.resize(1440, 900);
    page.show();
    world.focus(4242);
    if (!runUntil([&] { return rowsPlaced(page); }, [&] { layOut(page); })) {
        state.SkipWithError("the rows were never laid out");
        return;
    }
    for (int i = 0; i < 20; ++i)
        World::drain();
    const AchievementSliverList* list = page.listView()->rowList();
    const QList<AchievementListItem*> items = list->items();
    const int refreshesBefore = refreshesOf(list);
    RowEventCounter events(list);
    std::vector<qint64> nanos;
    for (auto _ : state) {
        const int builds = world.builds;
        QElapsedTimer timer;
        timer.start();
        world.container->invalidate(gameAchievementsProvider(4242));
        if (!runUntil([&] { return world.builds != builds && !page.listView()->reloadBar()->isVisible(); })) {
            state.SkipWithError("the reload never ended");
            break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const qint64 elapsed = timer.nsecsElapsed();
        nanos.push_back(elapsed);
        state.SetIterationTime(elapsed / 1e9);
        World::drain();
    }
    const int touched = refreshesOf(list) - refreshesBefore;
    state.counters["rows_touched"] = touched;
    state.counters["rows_replaced"] = list->items() == items ? 0 : 1;
    state.counters["row_events"] = events.count;
    if (touched != 0 || list->items() != items || events.count != 0)
        state.SkipWithError("an equal reload touched row widgets");
    reportPercentiles(state, nanos);
}
BENCHMARK(BM_EqualReloadOf500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(200));

} // namespace

int main(int argc, char** argv)
{
    // The holders that are not overridden read from HOME: a throwaway one.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kestrovin-bench-home-XXXXXX"));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/.cache")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
