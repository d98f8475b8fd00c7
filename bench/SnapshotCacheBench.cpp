// Snapshot cache speed: one game with 5,000 achievements read and written (goal: under
// 10 ms each), and a scan of 2,000 cached games (goal: under 500 ms, on a worker).
#include "app/core/AtomicFileWrite.h"
#include "app/core/JsonRead.h"
#include "app/sync/cache/CacheEnvelope.h"
#include "app/sync/cache/Gzip.h"
#include "app/sync/cache/SnapshotCache.h"
#include "app/sync/cache/SnapshotFile.h"
#include "app/sync/cache/SnapshotScan.h"
#include "engine/channels/ChannelNames.h"
#include "engine/channels/ChannelRegistry.h"
#include "engine/channels/MethodChannel.h"
#include "tests/support/Await.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kestrovin;

namespace {

// Builds a game snapshot with count achievements; when allUnlocked is false only even indices are
// unlocked, so 5,000 achievements give 2,500 unlocked ones, each with the time 1'700'000'000 + i,
// and the rest with no time.
GameSnapshot gameWith(int appId, int count, bool allUnlocked)
{
    QList<Achievement> achievements;
    achievements.reserve(count);
    // The fourth field is true only for every seventh achievement (i = 0, 7, 14 ...), so both of
    // its values appear in the encoded file.
    for (int i = 0; i < count; ++i) {
        const bool unlocked = allUnlocked || i % 2 == 0;
        // The icon name starts with i as eight zero-padded hex digits, so i = 255 gives "000000ff"
        // and every achievement's icon name differs.
        achievements.append(Achievement{QStringLiteral("ACH_PROGRESS_%1").arg(i),
                                        QStringLiteral("Achievement number %1").arg(i),
                                        QStringLiteral("Do the thing number %1 without dying on the way there").arg(i),
                                        i % 7 == 0, unlocked,
                                        unlocked ? std::optional<qint64>(1'700'000'000 + i) : std::nullopt,
                                        QStringLiteral("%1f3a9c0e7b2d4c5e8a1b6f0d9e2c7a4b.jpg").arg(i, 8, 16, QLatin1Char('0'))});
    }
    // A completion proof is attached only when every achievement is unlocked, and it carries the
    // achievement count.
    return GameSnapshot{appId, QStringLiteral("Game %1").arg(appId), achievements, 1'700'000'000,
                        QStringLiteral("community"), QStringLiteral("76561197960287930"),
                        allUnlocked ? std::optional<CompletionProof>(CompletionProof{1'700'000'000, count}) : std::nullopt};
}

// Times the encoding and the atomic write together, replacing the same file on each iteration; the
// bytes counter reads the size the last write left.
void writeSnapshot5000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("570.acp"));
    // 570 is used both as the app id and as the file name.
    const GameSnapshot snapshot = gameWith(570, 5000, false);
    for (auto _ : state)
        writeFileAtomically(file, encodeSnapshotFile(snapshot));
    state.counters["bytes"] = double(QFileInfo(file).size());
}
BENCHMARK(writeSnapshot5000)->Unit(benchmark::kMillisecond);

// The two halves of a write: the encoding on the calling thread, the flushed file write
// on a worker.
void encodeSnapshot5000(benchmark::State& state)
{
    const GameSnapshot snapshot = gameWith(570, 5000, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeSnapshotFile(snapshot));
    // The compact JSON size is measured once, outside the timed loop, so it can be set beside the
    // encoded file's size.
    state.counters["json"] = double(snapshotToJson(snapshot).toCompactJson().size());
}
BENCHMARK(encodeSnapshot5000)->Unit(benchmark::kMillisecond);

// The parts of an encode and a decode, to see where the time goes.
void jsonText5000(benchmark::State& state)
{
    const GameSnapshot snapshot = gameWith(570, 5000, false);
    for (auto _ : state) {
        // The writer is given the expected JSON size of the snapshot, and a fresh one is made on
        // each iteration, so every pass starts from empty text.
        CompactJsonWriter out(expectedSnapshotJsonSize(snapshot));
        out.beginObject();
        writeSnapshotMembers(out, snapshot);
        out.endObject();
        // take() hands the text out of the writer, so DoNotOptimize keeps the whole text alive.
        benchmark::DoNotOptimize(out.take());
    }
}
BENCHMARK(jsonText5000)->Unit(benchmark::kMillisecond);

void gzip5000(benchmark::State& state)
{
    // The input is the plain text inside one encoded file, got by decompressing it once, so the
    // loop times compression alone.
    const QByteArray text = *gzipDecompress(encodeSnapshotFile(gameWith(570, 5000, false)));
    for (auto _ : state)
        benchmark::DoNotOptimize(gzipCompress(text));
}
BENCHMARK(gzip5000)->Unit(benchmark::kMillisecond);

void gunzip5000(benchmark::State& state)
{
    // These bytes are the whole compressed file, so only decompression is timed here.
    const QByteArray bytes = encodeSnapshotFile(gameWith(570, 5000, false));
    for (auto _ : state)
        benchmark::DoNotOptimize(gzipDecompress(bytes));
}
BENCHMARK(gunzip5000)->Unit(benchmark::kMillisecond);

void decodeEnvelope5000(benchmark::State& state)
{
    // Decodes the envelope from the compressed file bytes to a JSON object, without building the
    // snapshot.
    const QByteArray bytes = encodeSnapshotFile(gameWith(570, 5000, false));
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeCacheEnvelope(bytes));
}
BENCHMARK(decodeEnvelope5000)->Unit(benchmark::kMillisecond);

void snapshotFromObject5000(benchmark::State& state)
{
    // The envelope is decoded once before the loop, so only the conversion from the JSON object to
    // a snapshot is timed.
    const QJsonObject object = *decodeCacheEnvelope(encodeSnapshotFile(gameWith(570, 5000, false)));
    for (auto _ : state)
        benchmark::DoNotOptimize(snapshotFromJson(object));
}
BENCHMARK(snapshotFromObject5000)->Unit(benchmark::kMillisecond);

void flushedFileWrite5000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("570.acp"));
    // The bytes are encoded once before the loop, so only the atomic write is timed.
    const QByteArray bytes = encodeSnapshotFile(gameWith(570, 5000, false));
    for (auto _ : state)
        writeFileAtomically(file, bytes);
}
BENCHMARK(flushedFileWrite5000)->Unit(benchmark::kMillisecond);

void readSnapshot5000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("570.acp"));
    // The file is written once; each iteration reads the same file back.
    writeFileAtomically(file, encodeSnapshotFile(gameWith(570, 5000, false)));
    for (auto _ : state) {
        SnapshotFileRead read = readSnapshotFile(file);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(readSnapshot5000)->Unit(benchmark::kMillisecond);

// The whole update as the app runs it: queue turn, read, merge, proof, write on a worker.
void updateSnapshot5000(benchmark::State& state)
{
    QTemporaryDir dir;
    ChannelRegistry registry;
    // The StandardDirs channel answers "applicationSupport" with the temporary folder, so the
    // cache keeps its files there.
    const QString channel = QString::fromLatin1(channels::standardDirs);
    MethodTable table;
    table.onSync(QStringLiteral("applicationSupport"), [&](const MethodCall&) { return QVariant(dir.path()); });
    registry.registrarFor(QStringLiteral("StandardDirs"))->setMethodHandler(channel, table.handler(channel));
    // The registry is set as the instance before the cache is made; it is reset to null at the end
    // because the registry is a local that is destroyed when the function returns.
    ChannelRegistry::setInstance(&registry);
    SnapshotCache cache;
    const GameSnapshot snapshot = gameWith(570, 5000, false);
    // Seeds the cache with the snapshot, so every update finds an existing game to read and merge.
    test::await(cache.replaceSnapshot(snapshot, std::nullopt));
    for (auto _ : state) {
        // Each update passes the same achievements with a later time, 1'700'000'001, so the merge
        // and the write run on 5,000 unchanged entries.
        test::await(cache.updateSnapshot(570, std::nullopt, snapshot.gameName, *snapshot.ownerSteamId,
                                         snapshot.achievements, 1'700'000'001));
    }
    ChannelRegistry::setInstance(nullptr);
}
// Real time is used because the work runs on a worker while the calling thread waits.
BENCHMARK(updateSnapshot5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void scan2000(benchmark::State& state)
{
    QTemporaryDir dir;
    // Each game holds 20 + appId % 80 achievements, so 20 to 99; every third game is fully
    // unlocked and has a proof, so app 3 has 23 achievements, all unlocked.
    for (int appId = 1; appId <= 2000; ++appId)
        writeFileAtomically(SnapshotCache::snapshotFile(dir.path(), appId),
                            encodeSnapshotFile(gameWith(appId, 20 + appId % 80, appId % 3 == 0)));
    // The predicate is built for the same owner id that gameWith writes into every snapshot.
    const SnapshotPredicate verified = isVerifiedFor(QStringLiteral("76561197960287930"));
    for (auto _ : state) {
        // await blocks until the background scan finishes, so each iteration times one full scan.
        const auto found = test::await(scanCachedSnapshotsInBackground(dir.path(), verified));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(scan2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
