// The settings file read and decoded as the store does on each of the two loads at start,
// at its size limit and filled with game ids (about half a million, against the few
// thousand a real file holds). Goal: under 250 ms, so that even a file just under the
// limit keeps the window waiting no more than half a second.
#include "app/core/AppSettings.h"
#include "app/core/JsonRead.h"
#include "app/core/SettingsStore.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

using namespace kestrovin;

namespace {

// As many distinct seven-digit ids as fit within the limit, in one list.
QByteArray settingsAtTheSizeLimit()
{
    QByteArray bytes = R"({"themeMode":"dark","requestedAppIds":[)";
    for (int id = 1'000'000; bytes.size() + 10 < SettingsStore::settingsFileSizeLimit; ++id)
        bytes += QByteArray::number(id) + ',';
    bytes += "1]}";
    return bytes;
}

void decodeSettingsAtTheSizeLimit(benchmark::State& state)
{
    const QByteArray bytes = settingsAtTheSizeLimit();
    qsizetype ids = 0;
    for (auto _ : state) {
        const AppSettings settings = settingsFromJson(json::parseObject(bytes));
        ids = settings.requestedAppIds.size();
        benchmark::DoNotOptimize(ids);
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["ids"] = double(ids);
}

} // namespace

BENCHMARK(decodeSettingsAtTheSizeLimit)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
