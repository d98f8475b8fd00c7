/*
 * Tests the progress reader functions against a real cache and fake stats. readCachedProgress
 * merges the stored snapshot, the local stats file and the schema count. isProgressStale applies
 * age limits. progressWithStaleness requests stats only when nothing is known. refreshProgress
 * writes fresh stats unless the snapshot changed during the read. refreshProgressInBackground
 * decides whether a rebuild is needed. reader() builds a new ProgressReader from the fixture's
 * current state, so tests set stats files and schema counts before calling it.
 */
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/sync/progress/ProgressReader.h"
#include "tests/app/sync/progress/ProgressFixtures.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;

namespace kestrovin {
// Lets gtest print a GameProgress in failure messages as (approximate, total, unlocked).
inline void PrintTo(const GameProgress& p, std::ostream* out)
{
    *out << "(" << p.approximate << ", " << p.total << ", " << p.unlocked << ")";
}
} // namespace kestrovin

namespace {

class ProgressReaderTest : public ::testing::Test, public CacheFixture {
protected:
    FakeStatsSources sources;
    LocalSteamSnapshot local;
    // Game 10's owned name is what a refresh writes into the snapshot.
    QList<OwnedGame> owned{OwnedGame{10, QStringLiteral("Owned Ten"), 5, true}};

    ProgressReader reader()
    {
        ProgressReader made;
        made.steamId = X;
        made.cache = cache;
        made.statsQueue = sources.queue();
        made.localSnapshot = local;
        made.ownedGames = readyFuture(owned);
        return made;
    }
    void statsFile(int appId, int unlocked, qint64 modified)
    {
        // modified is in seconds since the epoch, like the fixture's now().
        local.statsFiles[appId] = StatsFileSummary{QDateTime::fromSecsSinceEpoch(modified), unlocked};
    }
};

// Wraps a future in a task, the form serializeByKey takes a writer in.
QCoro::Task<> waitFor(QFuture<void> future)
{
    co_await future;
}

} // namespace

// Snapshots are written 30 s ago. A stats file counts only if it is newer than the snapshot, has
// more unlocks and stays within the total; then the result is approximate. Without a snapshot, a
// stats file needs a schema count at least its own. Example: 3 unlocks of a schema of 20 give
// approximate 20/3, while 25 of 20 give a non-approximate 0/0. A schema count alone gives no
// progress.
TEST_F(ProgressReaderTest, CachedProgressComesFromTheSnapshotTheNewerStatsFileOrTheSchema)
{
    const qint64 t = now();
    struct Case {
        const char* what;
        std::optional<std::pair<int, int>> snapshot; // unlocked of total, written 30 s ago
        std::optional<std::pair<int, qint64>> stats; // unlocked, modified
        std::optional<int> schemaCount;
        std::optional<GameProgress> progress;
    };
    const std::vector<Case> cases{
        {"snapshot only", std::pair{5, 10}, std::nullopt, std::nullopt, GameProgress{false, 10, 5}},
        {"newer stats file with more unlocks", std::pair{5, 10}, std::pair{7, t - 10}, std::nullopt,
         GameProgress{true, 10, 7}},
        {"newer stats file beyond the total", std::pair{5, 10}, std::pair{12, t - 10}, std::nullopt,
         GameProgress{false, 10, 5}},
        {"older stats file", std::pair{5, 10}, std::pair{7, t - 60}, std::nullopt, GameProgress{false, 10, 5}},
        {"newer stats file with fewer unlocks", std::pair{5, 10}, std::pair{4, t - 10}, std::nullopt,
         GameProgress{false, 10, 5}},
        {"empty snapshot", std::pair{0, 0}, std::pair{1, t - 10}, std::nullopt, GameProgress{false, 0, 0}},
        {"schema and stats file", std::nullopt, std::pair{3, t - 10}, 20, GameProgress{true, 20, 3}},
        {"stats file without schema", std::nullopt, std::pair{3, t - 10}, std::nullopt, GameProgress{false, 0, 0}},
        {"stats file beyond the schema", std::nullopt, std::pair{25, t - 10}, 20, GameProgress{false, 0, 0}},
        {"nothing known", std::nullopt, std::nullopt, 20, std::nullopt},
    };
    // Each case gets its own game, starting at 101, so the cases share no stored data.
    int appId = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++appId;
        if (c.snapshot)
            store(appId, achievementsOf(c.snapshot->first, c.snapshot->second), t - 30);
        if (c.stats)
            statsFile(appId, c.stats->first, c.stats->second);
        if (c.schemaCount)
            local.schemaAchievementCounts[appId] = *c.schemaCount;
        const std::optional<CachedProgress> cached = await(readCachedProgress(reader(), appId));
        ASSERT_EQ(cached.has_value(), c.progress.has_value());
        if (!cached)
            continue;
        EXPECT_EQ(cached->progress, *c.progress);
        EXPECT_EQ(cached->hasSnapshot, c.snapshot.has_value());
        EXPECT_EQ(cached->snapshotUpdatedAt, c.snapshot ? std::optional<qint64>(t - 30) : std::nullopt);
        EXPECT_EQ(cached->statsModified, c.stats ? std::optional<qint64>(c.stats->second) : std::nullopt);
    }
}

TEST_F(ProgressReaderTest, StalenessBoundariesAreInclusive)
{
    const qint64 t = now();
    const GameProgress exact{false, 10, 5};
    const GameProgress approximate{true, 10, 7};
    struct Case {
        const char* what;
        CachedProgress cached;
        bool stale;
    };
    // Each case is given as {hasSnapshot, statsModified, progress, snapshotUpdatedAt}. A snapshot
    // is stale from 600 s old, and having none is stale. Approximate progress is also stale once
    // its stats file is 300 s old or its time is unknown. Exact progress ignores the age of the
    // stats file.
    const std::vector<Case> cases{
        {"snapshot 599 s old", {true, std::nullopt, exact, t - 599}, false},
        {"snapshot 600 s old", {true, std::nullopt, exact, t - 600}, true},
        {"no snapshot", {false, t, exact, std::nullopt}, true},
        {"approximate, stats file 299 s old", {true, t - 299, approximate, t - 400}, false},
        {"approximate, stats file 300 s old", {true, t - 300, approximate, t - 400}, true},
        {"approximate, stats time unknown", {true, std::nullopt, approximate, t - 30}, true},
        {"exact, stats file old", {true, t - 5000, exact, t - 30}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isProgressStale(c.cached), c.stale) << c.what;
}

// The first field of the result is true only where a request returned stats.
TEST_F(ProgressReaderTest, ProgressWithStalenessReadsOnceOnlyWhenNothingIsKnown)
{
    const qint64 t = now();
    store(1, achievementsOf(5, 10), t - 30);
    statsFile(2, 3, t - 10);
    local.schemaAchievementCounts[2] = 20;
    sources.answers[3] = statsOf(2, 4);
    // app 4: nothing known, and the profile is private

    EXPECT_EQ(await(progressWithStaleness(reader(), 1)), (ProgressWithStaleness{false, {false, 10, 5}, false}));
    // Game 2 has no snapshot, so its approximate 3 of 20 is stale but still needs no request.
    EXPECT_EQ(await(progressWithStaleness(reader(), 2)), (ProgressWithStaleness{false, {true, 20, 3}, true}));
    EXPECT_TRUE(sources.calls.empty()) << "known progress makes no request";

    EXPECT_EQ(await(progressWithStaleness(reader(), 3)), (ProgressWithStaleness{true, {false, 4, 2}, false}));
    // The community source reports a private profile, so the Web API is not asked and the call
    // count stays 1.
    sources.community[4] = CommunityStatsAnswer{false, {}, std::make_exception_ptr(SteamProfileNotPublic(4))};
    EXPECT_EQ(await(progressWithStaleness(reader(), 4)), (ProgressWithStaleness{false, {}, false}));
    EXPECT_EQ(sources.calls.size(), 1u);
}

// The snapshot is 700 s old, and the clock moves 5 s, so the rewrite is stamped t + 5. The name
// comes from the owned games, the owner is the reader's account and the display names from the
// stored list are kept.
TEST_F(ProgressReaderTest, RefreshWritesTheStatsWithTheOwnedNameAndKeepsStoredTexts)
{
    const qint64 t = now();
    QList<Achievement> storedList = achievementsOf(1, 3);
    store(10, storedList, t - 700);
    sources.answers[10] = statsOf(2, 3);
    clock.advance(Clock::Duration(5000));

    EXPECT_EQ(await(refreshProgress(reader(), 10)), (ProgressRefreshResult{true, {false, 3, 2}}));
    const std::optional<GameSnapshot> written = stored(10);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->gameName, QStringLiteral("Owned Ten"));
    EXPECT_EQ(written->updatedAt, t + 5);
    EXPECT_EQ(written->ownerSteamId, X);
    EXPECT_EQ(written->achievements[0].displayName, QStringLiteral("Title 0")) << "stored texts stay";
    EXPECT_EQ(written->achievements[1].unlocked, true);
    // The unlock time comes from statsOf: 1'600'000'000 plus index 1.
    EXPECT_EQ(written->achievements[1].unlockTime, std::optional<qint64>(1'600'000'001));
}

// The loader's write is queued right after the held stats answer is released, so the refresh finds
// the snapshot changed and answers absent.
TEST_F(ProgressReaderTest, AWriteLandingWhileTheStatsAreReadWinsOverTheRefresh)
{
    const qint64 t = now();
    store(10, achievementsOf(1, 3), t - 700);
    sources.answers[10] = statsOf(0, 3);
    sources.hold = true;
    ProgressLogCapture log;
    const auto refresh = shareTask(refreshProgress(reader(), 10));
    ASSERT_TRUE(spinUntil([&] { return sources.held.size() == 1; }));

    // The loader stores a fresh unlock in the same moment the stale answer arrives: its
    // write is queued first, so the refresh's check comes after it.
    sources.release(0);
    const auto loaderWrite = shareTask(cache->updateSnapshot(10, std::nullopt, QStringLiteral("Loaded"), X,
                                                             achievementsOf(3, 3), t + 1));
    EXPECT_EQ(await(awaitFuture(refresh)), std::nullopt);
    await(awaitFuture(loaderWrite));
    const std::optional<GameSnapshot> written = stored(10);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->updatedAt, t + 1);
    EXPECT_EQ(written->achievements, achievementsOf(3, 3)) << "the fresh unlocks are not reverted";
    EXPECT_TRUE(log.sink->messages(LogLevel::debug).contains(
        QStringLiteral("[grid] 10 changed under the read — dropping a stale answer")));
}

TEST_F(ProgressReaderTest, AWriteQueuedWhileTheRefreshChecksTheSnapshotLandsAfterTheRefreshWrite)
{
    const qint64 t = now();
    store(10, achievementsOf(1, 3), t - 700);
    sources.answers[10] = statsOf(1, 3);
    sources.hold = true;

    // An earlier writer holds the game's turn, so the refresh's check waits behind it.
    QPromise<void> earlier;
    earlier.start();
    const auto earlierTurn = cache->serializeByKey(10, [held = earlier.future()]() { return waitFor(held); });
    const auto refresh = shareTask(refreshProgress(reader(), 10));
    ASSERT_TRUE(spinUntil([&] { return sources.held.size() == 1; }));
    sources.release(0);
    // answered reaching 1 means the Web API read is past its hold.
    ASSERT_TRUE(spinUntil([&] { return sources.answered == 1; })) << "the check is queued now";

    // The loader stores fresh unlocks after the check was queued and before it ran: the
    // refresh's older answer must not be merged over them.
    const auto loaderWrite = shareTask(cache->updateSnapshot(10, std::nullopt, QStringLiteral("Loaded"), X,
                                                             achievementsOf(3, 3), t + 1));
    earlier.finish();
    await(awaitFuture(loaderWrite));
    await(awaitFuture(refresh));
    const std::optional<GameSnapshot> written = stored(10);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->updatedAt, t + 1) << "the loader's write is the last one";
    EXPECT_EQ(unlockedCount(*written), 3) << "the fresh unlocks are not reverted";
}

// A rebuild is asked for only when the fresh stats differ from the shown progress and were
// written. Having no stats, having the same progress, or having a failed write all give false. A
// failed write also gives one warning.
TEST_F(ProgressReaderTest, BackgroundRefreshRebuildsOnlyForADifferentProgressThatWasWritten)
{
    const qint64 t = now();
    struct Case {
        const char* what;
        std::optional<QList<PlayerAchievement>> stats;
        GameProgress shown;
        bool blockWrite;
        bool rebuild;
        QString warning;
    };
    const std::vector<Case> cases{
        {"different and written", statsOf(3, 4), {false, 4, 2}, false, true, {}},
        {"same as shown", statsOf(2, 4), {false, 4, 2}, false, false, {}},
        {"no stats", std::nullopt, {false, 4, 2}, false, false, {}},
        {"different but not written", statsOf(3, 4), {false, 4, 2}, true, false,
         QStringLiteral("[grid] %1: fresh progress could not be cached → no rebuild (would loop)")},
    };
    // Cases use games 21 to 24, each with a snapshot 700 s old.
    int appId = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++appId;
        store(appId, achievementsOf(2, 4), t - 700);
        if (c.stats)
            sources.answers[appId] = *c.stats;
        if (c.blockWrite)
            blockWrites(appId);
        ProgressLogCapture log;
        EXPECT_EQ(await(refreshProgressInBackground(reader(), appId, c.shown)), c.rebuild);
        EXPECT_EQ(log.sink->messages(LogLevel::warning),
                  c.warning.isEmpty() ? QStringList() : QStringList{c.warning.arg(appId)});
        if (c.stats && !c.blockWrite) {
            // The clock is not advanced, so a successful write is stamped with the case's start
            // time t.
            EXPECT_EQ(stored(appId)->updatedAt, t) << "the snapshot is rewritten even when nothing changed";
        }
    }
}
