// The two saved pictures, painted and encoded in a worker as the app does: the Platinum
// Showcase collage of 60 covers at FHD and UHD, and one perfect game's card (goal:
// under 250 ms).
#include "app/ui/showcase/PerfectGameCard.h"
#include "app/ui/showcase/ShowcaseCollage.h"
#include "app/ui/showcase/ShowcaseSizes.h"
#include "engine/canvas/AssetFonts.h"

#include <QGuiApplication>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

using namespace kestrovin;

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

} // namespace

BENCHMARK_CAPTURE(BM_Collage, fhd, ShowcaseSize::fhd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Collage, uhd, ShowcaseSize::uhd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PerfectGameCard)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    loadAssetFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
