// The two saved pictures, painted and encoded in a worker as the app does: the Platinum
// Showcase collage of 60 covers at FHD and UHD, and one perfect game's card (goal:
// under 250 ms). And the peak resident memory while the Showcase page makes the FHD
// collage of 1,000 platinum games whose 600 x 900 covers are files (goal: under
// 300 MB); run that one alone (--benchmark_filter=BM_ShowcasePeakMemory), since the
// peak is the process's.
#include "bench/BenchFigures.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/showcase/PerfectGameCard.h"
#include "app/ui/showcase/ShowcaseCollage.h"
#include "app/ui/showcase/ShowcasePage.h"
#include "app/ui/showcase/ShowcaseResultDialog.h"
#include "app/ui/showcase/ShowcaseSizes.h"
#include "engine/canvas/AssetFonts.h"
#include "engine/state/Container.h"
#include "tests/app/ui/showcase/ShowcasePageHolders.h"
#include "tests/support/Await.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

using namespace kestrovin;
using namespace kestrovin::bench;

namespace {

// A 600 × 900 capsule with some structure, so that scaling and PNG compression work
// on more than a flat colour.
QImage cover(int seed)
{
    QImage image(600, 900, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 600, 900);
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 180, 200));
    gradient.setColorAt(1, QColor::fromHsv((seed * 71 + 120) % 360, 200, 60));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    for (int i = 0; i < 40; ++i)
        painter.drawEllipse(QPoint((seed * 13 + i * 47) % 600, (seed * 29 + i * 83) % 900), 30 + i, 20 + i);
    return image;
}

CollageInputs collage(ShowcaseSize size)
{
    CollageInputs inputs;
    inputs.background = QColor(18, 18, 24);
    inputs.subtitle = QStringLiteral("60 PLATINUM GAMES");
    inputs.subtitleColor = QColor(80, 200, 120);
    inputs.dividerColor = QColor(60, 60, 70);
    inputs.size = size;
    inputs.textureOpacity = 2.0;
    inputs.placeholderColor = QColor(40, 40, 50);
    inputs.placeholderTextColor = QColor(150, 150, 160);
    inputs.titleColor = Qt::white;
    for (int i = 0; i < 60; ++i) {
        // Every tenth game without a cover: its name on a placeholder.
        if (i % 10 == 9)
            inputs.tiles.append({std::nullopt, QStringLiteral("A Game Without Any Cover Number %1").arg(i)});
        else
            inputs.tiles.append({cover(i), QStringLiteral("Game %1").arg(i)});
    }
    return inputs;
}

void BM_Collage(benchmark::State& state, ShowcaseSize size)
{
    const auto inputs = std::make_shared<CollageInputs>(collage(size));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray png = QtConcurrent::run([inputs, size] {
            return rasterisePicturePng([inputs](QPainter& painter) { paintShowcaseCollage(painter, *inputs); },
                                       showcasePixelSize(size), {});
        }).result();
        bytes = png.size();
        benchmark::DoNotOptimize(png);
    }
    state.counters["png_bytes"] = double(bytes);
}

void BM_PerfectGameCard(benchmark::State& state)
{
    auto inputs = std::make_shared<CardInputs>();
    inputs->accent = QColor(80, 200, 120);
    inputs->background = QColor(18, 18, 24);
    inputs->cover = cover(1);
    inputs->name = QStringLiteral("Lantern Vale: The Long Night");
    QImage hero = cover(2).scaled(1920, 620, Qt::IgnoreAspectRatio);
    inputs->hero = hero;
    inputs->mutedText = QColor(150, 150, 160);
    inputs->glow = QColor(0, 0, 0, 180);
    inputs->stats = {{"ACHIEVEMENTS", "57 / 57"}, {"COMPLETE", "100%"}, {"PLAYTIME", "112 h"}};
    for (int i = 0; i < 5; ++i)
        inputs->rarest.append({cover(10 + i).scaled(64, 64), QStringLiteral("Rare Feat %1").arg(i), 1.5 + i});
    inputs->placeholder = QColor(40, 40, 50);
    inputs->text = QColor(240, 240, 240);
    for (auto _ : state) {
        const QByteArray png = QtConcurrent::run([inputs] {
            return rasterisePicturePng([inputs](QPainter& painter) { paintPerfectGameCardOn(painter, *inputs); },
                                       perfectGameCardSize, {});
        }).result();
        benchmark::DoNotOptimize(png);
    }
}

constexpr int showcaseGameCount = 1000;

QByteArray coverJpeg(int seed)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    cover(seed).save(&buffer, "JPEG", 90);
    return bytes;
}

// One 600 x 900 JPEG file per game, as Steam's library cache keeps them; a few
// different pictures written under many names, since each name is its own load.
class CoverFiles {
public:
    CoverFiles()
    {
        QList<QByteArray> pictures;
        for (int seed = 0; seed < 16; ++seed)
            pictures << coverJpeg(seed);
        for (int i = 0; i < showcaseGameCount; ++i) {
            QFile file(path(i));
            if (!file.open(QIODevice::WriteOnly) || file.write(pictures[i % pictures.size()]) < 0)
                m_failed = true;
        }
    }
    bool ready() const { return m_folder.isValid() && !m_failed; }
    QString path(int index) const { return m_folder.filePath(QStringLiteral("%1_library_600x900.jpg").arg(index)); }
    QString cacheFolder() const { return m_folder.filePath(QStringLiteral("image_cache")); }

private:
    QTemporaryDir m_folder;
    bool m_failed = false;
};

constexpr int firstCoverAppId = 10;

int coverIndexOf(int appId)
{
    return appId - firstCoverAppId;
}

// The page over the cover files: each game's store item names its capsule as a file:
// URL; the decoding, the texture and the painting are the app's own.
std::unique_ptr<Container> showcaseContainer(const CoverFiles& files, QList<OwnedGame> games)
{
    const auto storeItemOf = [&files](int appId) {
        StoreItem item;
        item.appId = appId;
        item.capsuleUrl = QUrl::fromLocalFile(files.path(coverIndexOf(appId))).toString();
        return item;
    };
    return std::make_unique<Container>(test::showcasePageHolders(std::move(games), storeItemOf, files.cacheFolder()));
}

// Starts the process's peak resident memory again from what it holds now, so that the
// peak read later is this run's (Linux; where it is refused, the peak since start).
void restartPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

void BM_ShowcasePeakMemory(benchmark::State& state)
{
    const CoverFiles files;
    if (!files.ready()) {
        state.SkipWithError("the cover files could not be written");
        return;
    }
    const QList<OwnedGame> games = test::numberedGames(showcaseGameCount, firstCoverAppId, QStringLiteral("Platinum Game"));
    for (auto _ : state) {
        state.PauseTiming();
        auto container = showcaseContainer(files, games);
        auto page = std::make_unique<ShowcasePage>(*container);
        page->resize(900, 800);
        page->show();
        if (!test::spinUntil([&] { return page->games().size() == games.size(); }, 30000)) {
            state.SkipWithError("the platinum list did not arrive");
            return;
        }
        restartPeakMemory();
        state.counters["rss_before_mb"] = statusMiB("VmRSS:");
        state.ResumeTiming();
        page->createButton()->button()->click();
        if (!test::spinUntil([] { return !test::shownShowcaseResults().isEmpty(); }, 300000)) {
            state.SkipWithError("no showcase was made");
            return;
        }
        state.PauseTiming();
        state.counters["peak_rss_mb"] = statusMiB("VmHWM:");
        test::shownShowcaseResults().first()->closeButton()->click();
        test::spinUntil([] { return test::shownShowcaseResults().isEmpty(); }, 30000);
        page.reset();
        container.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ShowcasePeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_Collage, fhd, ShowcaseSize::fhd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Collage, uhd, ShowcaseSize::uhd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PerfectGameCard)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    loadAssetFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
