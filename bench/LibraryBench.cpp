// Library speed: a 5,000-game "_library.acp" loaded (goal: under 20 ms), the library
// check's plan over 5,000 games with cached snapshots (goal: under 1 s, off the UI
// thread), and the cached progress of 2,000 games (goal: all known within 200 ms).
#include "app/core/AtomicFileWrite.h"
#include "app/sync/library/LibraryCacheFile.h"
#include "app/sync/check/LibraryScan.h"
#include "app/sync/progress/ProgressReader.h"
#include "app/sync/cache/SnapshotCache.h"
#include "app/sync/cache/SnapshotFile.h"
#include "engine/async/WhenAll.h"
#include "engine/channels/ChannelNames.h"
#include "engine/channels/ChannelRegistry.h"
#include "engine/channels/MethodChannel.h"
#include "tests/support/Await.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kestrovin;

namespace {

// The Steam id passed to both the write and the read of the cached library and stored in every
// snapshot, so writer and readers agree on the account.
const QString account = QStringLiteral("76561197960287930");

// An application-support folder in a temporary folder, answered over the host's channel.
struct SupportFolder {
    // Its path is what the channel answers, so it has to outlive every read through the registry;
    // QTemporaryDir deletes the folder and its files when the struct is destroyed.
    QTemporaryDir dir;
    ChannelRegistry registry;

    SupportFolder()
    {
        const QString channel = QString::fromLatin1(channels::standardDirs);
        MethodTable table;
        // The handler captures this and reads dir on each call, so the struct has to stay where it
        // was built for as long as the registry is installed.
        table.onSync(QStringLiteral("applicationSupport"), [this](const MethodCall&) { return QVariant(dir.path()); });
        registry.registrarFor(QStringLiteral("StandardDirs"))->setMethodHandler(channel, table.handler(channel));
        // Makes this registry the process-wide one, so asks for the application-support folder
        // land in the temporary folder; the destructor clears it, so a second SupportFolder that
        // dies first would leave none installed.
        ChannelRegistry::setInstance(&registry);
    }
    ~SupportFolder() { ChannelRegistry::setInstance(nullptr); }
};

// Thirty achievements per game: complete unlocks all of them and adds a completion proof with 30,
// otherwise only every third index unlocks (0, 3, ..., 27), which is 10 of 30.
GameSnapshot smallGame(int appId, bool complete)
{
    QList<Achievement> achievements;
    for (int i = 0; i < 30; ++i) {
        achievements.append(Achievement{QStringLiteral("ACH_%1").arg(i), QStringLiteral("Achievement %1").arg(i),
                                        std::nullopt, false, complete || i % 3 == 0,
                                        std::optional<qint64>(1'700'000'000 + i), std::nullopt});
    }
    return GameSnapshot{appId, QStringLiteral("Game %1").arg(appId), achievements, 1'600'000'000 + appId,
                        QStringLiteral("community"), account,
                        complete ? std::optional<CompletionProof>(CompletionProof{1'600'000'000, 30}) : std::nullopt};
}

// Writes one snapshot file per app id from 1 to games with writeFileAtomically. Every fourth id is
// complete, so 5,000 games give 1,250 complete ones.
void fillCache(SnapshotCache& cache, int games)
{
    // Awaited to the end, so the folder is known before the first file is written.
    const QString folder = test::await(cache.cacheDirectory());
    for (int appId = 1; appId <= games; ++appId)
        writeFileAtomically(SnapshotCache::snapshotFile(folder, appId), encodeSnapshotFile(smallGame(appId, appId % 4 == 0)));
}

void loadLibrary5000(benchmark::State& state)
{
    SupportFolder support;
    auto cache = std::make_shared<SnapshotCache>();
    QList<OwnedGame> games;
    for (int appId = 1; appId <= 5000; ++appId)
        games.append(OwnedGame{appId, QStringLiteral("Owned game number %1").arg(appId), appId * 7, true});
    // The library is written once, outside the timed loop, so each iteration measures only the
    // read.
    test::await(writeCachedLibrary(cache, games, account));
    for (auto _ : state) {
        const auto loaded = test::await(readCachedLibrary(cache, account));
        // A missing library or a wrong count marks the run as failed instead of reporting a time
        // for an empty read.
        if (!loaded || loaded->size() != 5000)
            state.SkipWithError("the library did not load");
    }
}
BENCHMARK(loadLibrary5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void planScan5000(benchmark::State& state)
{
    SupportFolder support;
    auto cache = std::make_shared<SnapshotCache>();
    fillCache(*cache, 5000);
    QList<int> appIds;
    for (int appId = 1; appId <= 5000; ++appId)
        appIds.append(appId);
    for (auto _ : state) {
        // A fresh scan for each iteration, so no state from the previous plan carries over; only
        // the cache and its files are shared between iterations.
        auto scan = std::make_shared<LibraryScan>();
        scan->cache = cache;
        scan->steamId = account;
        const QList<int> planned = test::await(scan->planScan(appIds));
        // Keeps the planned list alive, so the compiler cannot drop the plan as unused.
        benchmark::DoNotOptimize(planned);
    }
}
BENCHMARK(planScan5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void cachedProgress2000(benchmark::State& state)
{
    SupportFolder support;
    auto cache = std::make_shared<SnapshotCache>();
    fillCache(*cache, 2000);
    ProgressReader reader;
    reader.steamId = account;
    reader.cache = cache;
    for (auto _ : state) {
        // All 2,000 reads are started before any is awaited, and whenAll waits for every one, so
        // the time is that of the whole batch.
        std::vector<QCoro::Task<std::optional<CachedProgress>>> reads;
        for (int appId = 1; appId <= 2000; ++appId)
            reads.push_back(readCachedProgress(reader, appId));
        const auto all = test::await(whenAll(std::move(reads)));
        benchmark::DoNotOptimize(all);
    }
}
BENCHMARK(cachedProgress2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
