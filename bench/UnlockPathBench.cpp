// The road of one unlock in real time: the running game's stats file is rewritten with
// one more unlock, and the time until the unlock queue holds it is measured. Steam's
// folder is on disk, watched by the platform's own watch; Steam's keyless answers come
// from a fake server on 127.0.0.1. Goal: under 600 ms, of which 400 ms is the quiet
// time the stats watch waits for.
#include "bench/BenchIterations.h"
#include "tests/app/sync/follow/UnlockPathRig.h"
#include "tests/support/Await.h"
#include "tests/support/FakeStandardDirs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace kestrovin;
using namespace kestrovin::test;
using kestrovin::bench::benchIterations;

namespace {

void BM_StatsWriteToQueuedUnlock(benchmark::State& state)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    {
        FakeStandardDirs dirs;
        UnlockPathRig rig(home.path());
        rig.start();
        if (!spinUntil([&] { return rig.sawFirstView(); }, 10'000)) {
            state.SkipWithError("the running game's first view never came");
            qputenv("HOME", oldHome);
            return;
        }
        std::vector<double> waits;
        int unlocked = 1;
        for (auto _ : state) {
            ++unlocked;
            QElapsedTimer timer;
            timer.start();
            rig.writeUnlocked(unlocked);
            if (!spinUntil([&] { return !rig.queued().isEmpty(); }, 10'000)) {
                state.SkipWithError("the new unlock was never queued");
                break;
            }
            const double seconds = timer.nsecsElapsed() / 1e9;
            state.SetIterationTime(seconds);
            waits.push_back(seconds * 1000);
            rig.dequeueAll();
        }
        if (!waits.empty()) {
            std::sort(waits.begin(), waits.end());
            state.counters["median_ms"] = waits[waits.size() / 2];
            state.counters["max_ms"] = waits.back();
        }
    }
    qputenv("HOME", oldHome);
}

} // namespace

BENCHMARK(BM_StatsWriteToQueuedUnlock)->UseManualTime()->Iterations(benchIterations(20))->Unit(benchmark::kMillisecond);
