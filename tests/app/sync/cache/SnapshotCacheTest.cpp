/*
 * Tests for the per-game snapshot cache: where its folder lives, how updates merge with or replace
 * the stored file, how writes to one key are queued, how failed writes are reported, and when the
 * completion counter moves. The fixture gives each test a fake standard-directory set and one
 * SnapshotCache. The update helper fills in fixed defaults, and the blocking helpers make the
 * temporary-file path a directory so writes fail. Each await drives a coroutine to its end, so
 * later assertions see the finished write, except where a test deliberately holds several tasks
 * before awaiting them.
 */
#include "app/core/AppLog.h"
#include "app/core/StorageError.h"
#include "app/sync/cache/GuardedCacheWrite.h"
#include "app/sync/cache/SnapshotCache.h"
#include "app/sync/cache/SnapshotCacheProvider.h"
#include "app/sync/cache/SnapshotFile.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "engine/state/Container.h"
#include "tests/support/FakeStandardDirs.h"
#include "tests/app/sync/cache/SnapshotFixtures.h"
#include "tests/support/Await.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using kestrovin::test::ach;
using kestrovin::test::await;
using kestrovin::test::readBytes;
using kestrovin::test::stored;

namespace {

// X and Y are two distinct owner ids: updates default to X, and Y stands for a different account
// in the replace and proof tests.
const QString X = QStringLiteral("76561197960287930");
const QString Y = QStringLiteral("76561197960287931");

class SnapshotCacheTest : public ::testing::Test {
protected:
    // Creates the ach_cache folder before naming the file, so tests can write or block a game's
    // file before the cache has made its folder; 570 gives ach_cache/570.acp.
    QString file(int appId) const
    {
        QDir().mkpath(dirs.file(QStringLiteral("ach_cache")));
        return dirs.file(QStringLiteral("ach_cache/%1.acp").arg(appId));
    }
    // A miss records a test failure but still returns a default snapshot, so the caller's
    // remaining comparisons run and report too.
    GameSnapshot read(int appId)
    {
        const auto snapshot = await(cache.readSnapshot(appId));
        EXPECT_TRUE(snapshot) << "no snapshot of " << appId;
        return snapshot.value_or(GameSnapshot{});
    }
    // Every write through here uses the name "Game" and the time 500, which the expectations below
    // rely on. The task is returned rather than awaited, so a test can hold several writes at
    // once.
    QCoro::Task<> update(int appId, QList<Achievement> achievements, QString owner = X,
                         ReferenceNames referenceNames = std::nullopt, SnapshotUpdateOptions options = {})
    {
        return cache.updateSnapshot(appId, std::move(referenceNames), QStringLiteral("Game"), std::move(owner),
                                    std::move(achievements), 500, std::move(options));
    }
    // A folder where the temporary file goes: every write of the game fails before it
    // touches the target.
    void blockWritesOf(int appId) { ASSERT_TRUE(QDir().mkpath(file(appId) + QStringLiteral(".tmp/inside"))); }
    // Removes the .tmp folder and its contents, so the temporary file can be created again.
    void unblockWritesOf(int appId) { QDir(file(appId) + QStringLiteral(".tmp")).removeRecursively(); }

    // Declared before cache, so it is constructed before the cache and destroyed after it.
    test::FakeStandardDirs dirs;
    SnapshotCache cache;
};

} // namespace

// The folder is resolved once and remembered. After the directories become unknown, the same path
// still comes back, and reading an absent game gives nullopt rather than an error.
TEST_F(SnapshotCacheTest, CacheFolderIsMadeInsideTheSupportFolderOnce)
{
    const QString folder = await(cache.cacheDirectory());
    EXPECT_EQ(folder, dirs.file(QStringLiteral("ach_cache")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(SnapshotCache::snapshotFile(folder, 570), folder + QStringLiteral("/570.acp"));
    dirs.setUnknown();
    EXPECT_EQ(await(cache.cacheDirectory()), folder); // remembered for the run
    EXPECT_EQ(await(cache.readSnapshot(570)), std::nullopt);
}

// With no support folder and none remembered, a read throws StorageError. guardedCacheWrite
// catches the failing update, returns false and logs exactly one error line carrying its label.
TEST_F(SnapshotCacheTest, NoSupportFolderFailsReadsAndWrites)
{
    dirs.setUnknown();
    EXPECT_THROW(await(cache.readSnapshot(570)), StorageError);
    test::LogCapture log;
    EXPECT_FALSE(await(guardedCacheWrite(QStringLiteral("progress(570)"), update(570, {}))));
    EXPECT_EQ(log.sink->messages(LogLevel::error),
              QStringList{QStringLiteral("[cache] progress(570) write failed (live data unaffected)")});
}

// The first write fixes the name, source, owner and time.
TEST_F(SnapshotCacheTest, UpdateCreatesThenMergesWithTheStoredSnapshot)
{
    await(update(570, {ach(QStringLiteral("A"), true, 100), ach(QStringLiteral("B"), false)}, X, std::nullopt,
                 {false, QStringLiteral("local")}));
    GameSnapshot first = read(570);
    EXPECT_EQ(first.source, QStringLiteral("local"));
    EXPECT_EQ(first.ownerSteamId, X);
    EXPECT_EQ(first.updatedAt, 500);

    // The second write passes an empty name and source "web", yet the stored "Game" and "local"
    // remain. The time moves to 600, A is kept from the stored list, and B takes the new unlock at
    // 200; the expected B is built without the fourth argument given here.
    await(cache.updateSnapshot(570, std::nullopt, QString(), X, {ach(QStringLiteral("B"), true, 200, QStringLiteral("x"))},
                               600, {true, QStringLiteral("web")}));
    const GameSnapshot second = read(570);
    EXPECT_EQ(second.gameName, QStringLiteral("Game"));
    EXPECT_EQ(second.source, QStringLiteral("local"));
    EXPECT_EQ(second.updatedAt, 600);
    ASSERT_EQ(second.achievements.size(), 2);
    EXPECT_EQ(second.achievements[0], ach(QStringLiteral("A"), true, 100));
    EXPECT_EQ(second.achievements[1], ach(QStringLiteral("B"), true, 200));
}

TEST_F(SnapshotCacheTest, RacingUpdatesOfOneGameKeepEveryUnlock)
{
    // Issued back to back: without the queue both would read the empty cache and the
    // second write would drop the first unlock.
    auto first = update(570, {ach(QStringLiteral("A"), true, 1)});
    // A second update of the same key, issued before the first is awaited.
    auto second = update(570, {ach(QStringLiteral("B"), true, 2)});
    // A different key, so it is not queued behind game 570.
    auto other = update(730, {ach(QStringLiteral("C"), true, 3)});
    // Awaiting out of issue order still keeps both unlocks, because the per-key queue, not the
    // awaits, sets the order of the writes.
    await(std::move(second));
    await(std::move(first));
    await(std::move(other));
    EXPECT_EQ(read(570).achievements,
              (QList<Achievement>{ach(QStringLiteral("A"), true, 1), ach(QStringLiteral("B"), true, 2)}));
    EXPECT_EQ(read(730).achievements, QList<Achievement>{ach(QStringLiteral("C"), true, 3)});
}

TEST_F(SnapshotCacheTest, AFailedTurnDoesNotHoldUpTheNextWriteOfTheGame)
{
    // The action throws before its first co_return, so this turn fails.
    QFuture<int> failing = cache.serializeByKey(570, []() -> QCoro::Task<int> {
        throw StorageError(QStringLiteral("disk full"));
        co_return 0;
    });
    auto following = update(570, {ach(QStringLiteral("A"), true, 1)});
    // The action's StorageError reaches whoever awaits its future; the lambda only turns the
    // QFuture into an awaitable task.
    EXPECT_THROW(await([](QFuture<int> f) -> QCoro::Task<int> { co_return co_await f; }(failing)), StorageError);
    // The queued update still runs after the failed turn.
    await(std::move(following));
    EXPECT_EQ(read(570).achievements, QList<Achievement>{ach(QStringLiteral("A"), true, 1)});

    // Keys are independent, and an action's result reaches its caller.
    QFuture<QString> library = cache.serializeByKey(QStringLiteral("library"), []() -> QCoro::Task<QString> {
        co_return QStringLiteral("listed");
    });
    EXPECT_EQ(await([](QFuture<QString> f) -> QCoro::Task<QString> { co_return co_await f; }(library)),
              QStringLiteral("listed"));
}

TEST_F(SnapshotCacheTest, AFailedWriteLeavesTheOldFileWholeAndCountsNothing)
{
    // With every referenced achievement (only A) unlocked, the stored proof becomes {500, 1}: the
    // update's time and one achievement.
    const QSet<QString> refs{QStringLiteral("A")};
    await(update(570, {ach(QStringLiteral("A"), false)}, X, refs));
    const QByteArray before = readBytes(file(570));
    const int changes = cache.completionChanges();

    blockWritesOf(570);
    test::LogCapture log;
    EXPECT_FALSE(await(guardedCacheWrite(QStringLiteral("roadmap(570)"), update(570, {ach(QStringLiteral("A"), true, 9)}, X, refs))));
    const auto errors = log.sink->records();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, LogLevel::error);
    EXPECT_EQ(errors[0].message, QStringLiteral("[cache] roadmap(570) write failed (live data unaffected)"));
    EXPECT_TRUE(errors[0].error);
    // The target file keeps its old bytes, because the write failed before the target was touched.
    EXPECT_EQ(readBytes(file(570)), before);
    // A failed write leaves the counter where it was, even though the write would have produced a
    // proof.
    EXPECT_EQ(cache.completionChanges(), changes);

    // The next write of the game goes through once the way is clear.
    unblockWritesOf(570);
    EXPECT_TRUE(await(guardedCacheWrite(QStringLiteral("roadmap(570)"), update(570, {ach(QStringLiteral("A"), true, 9)}, X, refs))));
    EXPECT_EQ(read(570).completion, (CompletionProof{500, 1}));
    // The retried write creates the proof and counts it once.
    EXPECT_EQ(cache.completionChanges(), changes + 1);
}

TEST_F(SnapshotCacheTest, CompletionCounterMovesOnlyWhenAProofAppearsOrGoes)
{
    const QSet<QString> refs{QStringLiteral("A")};
    const auto unlockedA = QList<Achievement>{ach(QStringLiteral("A"), true, 1)};
    const auto lockedA = QList<Achievement>{ach(QStringLiteral("A"), false)};
    struct Step {
        const char* name;
        std::function<QCoro::Task<>()> write;
        bool proofAfter;
        int counted;
    };
    // Each row gives a write, whether a proof exists after it, and how far the counter moves. The
    // moves add up to 3, from the rows where a proof appears, goes or is proved by a replace,
    // which is the total checked after the loop.
    const std::vector<Step> steps = {
        {"first write, no proof", [&] { return update(570, lockedA, X, refs); }, false, 0},
        {"still none", [&] { return update(570, lockedA, X, std::nullopt); }, false, 0},
        {"a proof appears", [&] { return update(570, unlockedA, X, refs); }, true, 1},
        {"the proof is kept (references unknown)", [&] { return update(570, lockedA, X, std::nullopt); }, true, 0},
        {"the proof is renewed", [&] { return update(570, unlockedA, X, refs); }, true, 0},
        {"the proof goes", [&] { return update(570, lockedA, X, refs); }, false, 1},
        {"a replace proves it", [&] { return cache.replaceSnapshot(test::snapshotOf(570, unlockedA, X), refs); }, true, 1},
        {"a replace of the same account keeps it",
         [&] { return cache.replaceSnapshot(test::snapshotOf(570, lockedA, X), std::nullopt); }, true, 0},
        {"a replace of another account drops it, uncounted: it was not that account's proof",
         [&] { return cache.replaceSnapshot(test::snapshotOf(570, unlockedA, Y), std::nullopt); }, false, 0},
    };
    EXPECT_EQ(cache.completionChanges(), 0);
    // The seen mark starts at -1, below the counter's starting 0, until a caller sets it.
    EXPECT_EQ(cache.completionChangesSeen(), -1);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = cache.completionChanges();
        await(step.write());
        EXPECT_EQ(read(570).completion.has_value(), step.proofAfter);
        // Compares the change made by this step alone, so an earlier miscount does not cascade
        // into later rows.
        EXPECT_EQ(cache.completionChanges() - before, step.counted);
    }
    cache.setCompletionChangesSeen(cache.completionChanges());
    EXPECT_EQ(cache.completionChangesSeen(), 3);
}

TEST_F(SnapshotCacheTest, AnotherAccountsSnapshotIsReplacedNotMerged)
{
    // Stores a file owned by X with a proof and an extra achievement Z, so the test can show that
    // both are dropped.
    await(writeSnapshotFile(file(570), GameSnapshot{570, QStringLiteral("Old"),
                                                    {stored(QStringLiteral("A"), true, 1), stored(QStringLiteral("Z"), true, 1)},
                                                    100, QStringLiteral("community"), X, CompletionProof{100, 2}}));
    test::LogCapture log;
    await(cache.updateSnapshot(570, std::nullopt, QStringLiteral("New"), Y, {ach(QStringLiteral("A"), false)}, 500,
                               {false, QStringLiteral("local")}));
    EXPECT_EQ(log.sink->messages(LogLevel::warning),
              QStringList{QStringLiteral("[cache] 570: snapshot belongs to another account → replacing, not merging")});
    // The result holds only the new write's fields: Z, the old name and X's proof are all gone.
    EXPECT_EQ(read(570), (GameSnapshot{570, QStringLiteral("New"), {ach(QStringLiteral("A"), false)}, 500,
                                       QStringLiteral("local"), Y, std::nullopt}));
}

TEST_F(SnapshotCacheTest, AWriterWithoutAnAccountKeepsTheOwnerAndItsProof)
{
    const CompletionProof proof{100, 1};
    await(writeSnapshotFile(
        file(570),
        GameSnapshot{570, QStringLiteral("G"), {stored(QStringLiteral("A"), true, 1)}, 100, QStringLiteral("web"), X, proof}));
    test::LogCapture log;
    // An empty owner counts as no account: the stored owner X and its proof stay.
    await(update(570, {ach(QStringLiteral("A"), true, 1)}, QString()));
    GameSnapshot afterUpdate = read(570);
    EXPECT_EQ(afterUpdate.ownerSteamId, X);
    EXPECT_EQ(afterUpdate.completion, proof);

    // A replacement with no owner likewise keeps X and the proof, moves no counter and logs
    // nothing.
    await(cache.replaceSnapshot(test::snapshotOf(570, {ach(QStringLiteral("A"), true, 1)}, std::nullopt), std::nullopt));
    GameSnapshot afterReplace = read(570);
    EXPECT_EQ(afterReplace.ownerSteamId, X);
    EXPECT_EQ(afterReplace.completion, proof);
    EXPECT_EQ(cache.completionChanges(), 0);
    EXPECT_TRUE(log.sink->messages().isEmpty());
}

TEST_F(SnapshotCacheTest, ReplaceWritesTheNewSnapshotWhole)
{
    await(update(570, {ach(QStringLiteral("A"), true, 1), ach(QStringLiteral("B"), true, 2)}));
    const GameSnapshot replacement = test::snapshotOf(570, {ach(QStringLiteral("C"), false)}, X);
    // A and B from the earlier update do not survive, because a replace writes the given snapshot
    // unchanged.
    await(cache.replaceSnapshot(replacement, std::nullopt));
    EXPECT_EQ(read(570), replacement);
}

TEST(SnapshotClock, NowSecondsComesFromTheEngineClock)
{
    VirtualClock clock;
    ClockOverride installed(clock);
    // nowSeconds reads the installed virtual clock rather than the system clock.
    EXPECT_EQ(nowSeconds(), 1'700'000'000);
    clock.setWallTimeMs(1'999);
    // 1999 ms truncates to 1 s, so milliseconds are divided down, not rounded.
    EXPECT_EQ(nowSeconds(), 1);
}

TEST(SnapshotCacheHolder, MakesOneCacheForTheWholeRun)
{
    Container container;
    const std::shared_ptr<SnapshotCache> first = container.read(snapshotCacheProvider);
    ASSERT_TRUE(first);
    // A proof with no previous one counts as one change, which the second lookup must still see.
    first->countCompletionChange(CompletionProof{1, 1}, std::nullopt);
    const std::shared_ptr<SnapshotCache> again = container.read(snapshotCacheProvider);
    // Reading the provider again yields the same shared instance.
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->completionChanges(), 1);

    // Tests can put their own in its place.
    auto own = std::make_shared<SnapshotCache>();
    // An override swaps the provider for a value provider returning the test's own cache.
    Container overridden(Overrides().add(snapshotCacheProvider,
                                         ValueProvider<std::shared_ptr<SnapshotCache>>([own](Ref) { return own; })));
    EXPECT_EQ(overridden.read(snapshotCacheProvider), own);
}
