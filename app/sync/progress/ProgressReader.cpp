/*
 * Computes a game's progress from the snapshot cache and Steam's local stats files, and refreshes
 * it through the player-stats queue. readCachedProgress merges the stored snapshot with the unlock
 * count in the local stats file, and isProgressStale judges the result's age.
 * progressWithStaleness combines the two and makes one waited-for read when nothing is known.
 * refreshProgress fetches stats and writes them through the guarded write queue unless the
 * snapshot changed meanwhile. refreshProgressInBackground wraps it for progress already on screen
 * and turns every failure into a log line and false.
 */
#include "app/sync/progress/ProgressReader.h"

#include "app/core/AppLog.h"
#include "app/core/TracedError.h"
#include "app/sync/cache/GuardedCacheWrite.h"
#include "app/sync/backfill/PlayerStatsRecords.h"
#include "engine/http/HttpFailure.h"

#include <QCoro/QCoroFuture>
#include <QSet>

#include <algorithm>

namespace kestrovin {

namespace {

int unlockedCount(const QList<Achievement>& achievements)
{
    // Counts entries whose unlocked flag is set; the list's size is the total.
    return static_cast<int>(std::count_if(achievements.cbegin(), achievements.cend(),
                                          [](const Achievement& achievement) { return achievement.unlocked; }));
}

// The library list may still be loading or may have failed; a game without a known
// name is written with "" and the merge keeps any stored name.
QCoro::Task<QString> ownedGameName(QFuture<QList<OwnedGame>> ownedGames, int appId)
{
    // A cancelled future is not awaited; the game is written without a name.
    if (ownedGames.isCanceled())
        co_return QString();
    QList<OwnedGame> games;
    // A failed library load must not fail the progress write, so any exception gives an empty
    // name.
    try {
        games = co_await ownedGames;
    } catch (...) {
        co_return QString();
    }
    // The first entry with a matching app id supplies the name; none matching gives an empty name.
    const auto it = std::find_if(games.cbegin(), games.cend(), [appId](const OwnedGame& game) { return game.appid == appId; });
    co_return it != games.cend() ? it->name : QString();
}

// Writes the stats unless another writer stored the game while they were being read:
// the check and the write share the game's turn of the write queue, so nothing can land
// between them. `changed` tells the caller that the write was dropped.
QCoro::Task<> writeUnlessChanged(std::shared_ptr<SnapshotCache> cache, int appId, std::optional<qint64> before,
                                 QList<PlayerAchievement> stats, QString name, QString steamId,
                                 std::shared_ptr<bool> changed)
{
    // before is the snapshot's updatedAt as seen before the network read. An empty result is taken
    // to mean the snapshot differed and the write was dropped.
    QCoro::Task<std::optional<GameSnapshot>> update = cache->updateSnapshotUnlessChanged(
        before, appId, apiNamesOf(stats), name, steamId, achievementsFromPlayerStats(stats), nowSeconds());
    *changed = !(co_await std::move(update)).has_value();
}

} // namespace

QCoro::Task<std::optional<CachedProgress>> readCachedProgress(ProgressReader reader, int appId)
{
    // The local stats file, when Steam has one for this game, supplies an unlock count and a
    // modification time.
    const auto statsEntry = reader.localSnapshot.statsFiles.constFind(appId);
    const bool hasStats = statsEntry != reader.localSnapshot.statsFiles.constEnd();
    std::optional<qint64> statsModified;
    // An invalid modification time leaves statsModified empty.
    if (hasStats && statsEntry->modified.isValid())
        statsModified = statsEntry->modified.toSecsSinceEpoch();

    const std::optional<GameSnapshot> snapshot = co_await reader.cache->readSnapshot(appId);
    // None only when there is neither a snapshot nor a stats file.
    if (!snapshot && !hasStats)
        co_return std::nullopt;

    CachedProgress cached;
    cached.hasSnapshot = snapshot.has_value();
    cached.statsModified = statsModified;
    cached.snapshotUpdatedAt = updatedAtOf(snapshot);
    // With no snapshot, hasStats must be true here, so statsEntry points at a real entry.
    if (!snapshot) {
        const auto schemaCount = reader.localSnapshot.schemaAchievementCounts.constFind(appId);
        // A stats file counting more unlocks than the schema has achievements does not
        // match that schema: its count is not shown.
        if (schemaCount != reader.localSnapshot.schemaAchievementCounts.constEnd() && *schemaCount >= 1
            && statsEntry->unlockedCount <= *schemaCount)
            cached.progress = GameProgress{true, *schemaCount, statsEntry->unlockedCount};
        co_return cached;
    }
    const int total = static_cast<int>(snapshot->achievements.size());
    const int unlocked = unlockedCount(snapshot->achievements);
    cached.progress = GameProgress{false, total, unlocked};
    // The file replaces the snapshot count only when it was modified after the snapshot, shows
    // more unlocks and still fits the total. Snapshot 10 of 30 at t=100 and file 12 at t=200 give
    // approximate 12 of 30; a file counting 8 or 31 is ignored.
    if (hasStats && statsModified && *statsModified > snapshot->updatedAt && statsEntry->unlockedCount > unlocked
        && statsEntry->unlockedCount <= total && total >= 1)
        cached.progress = GameProgress{true, total, statsEntry->unlockedCount};
    co_return cached;
}

bool isProgressStale(const CachedProgress& cached)
{
    const qint64 now = nowSeconds();
    // Age 600 s is already stale because the test is <=. A missing updatedAt is always stale.
    if (!cached.snapshotUpdatedAt || *cached.snapshotUpdatedAt <= now - snapshotStaleAfterSeconds)
        return true;
    if (cached.progress.approximate)
        return !cached.statsModified || *cached.statsModified <= now - approximateStaleAfterSeconds;
    return false;
}

QCoro::Task<ProgressWithStaleness> progressWithStaleness(ProgressReader reader, int appId)
{
    const std::optional<CachedProgress> cached = co_await readCachedProgress(reader, appId);
    if (cached && cached->hasSnapshot)
        co_return ProgressWithStaleness{false, cached->progress, isProgressStale(*cached)};
    // Only the local stats file is known, so the answer is always stale and a refresh follows.
    if (cached)
        co_return ProgressWithStaleness{false, cached->progress, true};
    // Nothing known: one read now. When it brings nothing the answer is not stale, so
    // this build asks no more.
    const std::optional<ProgressRefreshResult> refreshed = co_await refreshProgress(reader, appId);
    // An empty or dropped read gives default progress marked not stale.
    if (!refreshed)
        co_return ProgressWithStaleness{false, GameProgress{}, false};
    co_return ProgressWithStaleness{refreshed->written, refreshed->progress, false};
}

QCoro::Task<std::optional<ProgressRefreshResult>> refreshProgress(ProgressReader reader, int appId)
{
    // Taken before the network read so that a write by another writer during the read can be
    // detected.
    const std::optional<GameSnapshot> beforeRead = co_await reader.cache->readSnapshot(appId);
    const std::optional<qint64> before = updatedAtOf(beforeRead);
    const std::optional<QList<PlayerAchievement>> stats = co_await reader.statsQueue->fetchPlayerStats(appId, false);
    // An empty list is treated like no answer: nothing is written.
    if (!stats || stats->isEmpty())
        co_return std::nullopt;
    const QString name = co_await ownedGameName(reader.ownedGames, appId);

    // guardedCacheWrite yields only its own bool, kept as written; this flag carries the separate
    // dropped outcome out of the write task.
    const auto changed = std::make_shared<bool>(false);
    QCoro::Task<bool> write = guardedCacheWrite(
        QStringLiteral("progress(%1)").arg(appId),
        writeUnlessChanged(reader.cache, appId, before, *stats, name, reader.steamId, changed));
    const bool written = co_await std::move(write);
    // A dropped write gives none, so the caller neither shows nor rebuilds from an answer older
    // than the cache.
    if (*changed) {
        logDebug(QStringLiteral("[grid] %1 changed under the read — dropping a stale answer").arg(appId));
        co_return std::nullopt;
    }

    // Total is the list's size: 4 entries with 3 achieved give {false, 4, 3}. This progress is
    // returned even when written is false.
    const int achieved = static_cast<int>(
        std::count_if(stats->cbegin(), stats->cend(), [](const PlayerAchievement& entry) { return entry.achieved; }));
    co_return ProgressRefreshResult{written, GameProgress{false, static_cast<int>(stats->size()), achieved}};
}

QCoro::Task<bool> refreshProgressInBackground(ProgressReader reader, int appId, GameProgress shown)
{
    try {
        const std::optional<ProgressRefreshResult> refreshed = co_await refreshProgress(reader, appId);
        // A progress equal to the one shown needs no rebuild, whether or not it was written.
        if (!refreshed || refreshed->progress == shown)
            co_return false;
        if (refreshed->written)
            co_return true;
        // A different progress that was not cached would make the rebuild read the same old cache
        // and refresh again, so it only logs.
        logWarning(QStringLiteral("[grid] %1: fresh progress could not be cached → no rebuild (would loop)").arg(appId));
    } catch (const HttpFailure& failure) {
        // Transport failures are logged as warnings; every other exception is logged as an error
        // with its stack trace below.
        logWarning(QStringLiteral("[grid] %1: background refresh failed: %2").arg(appId).arg(failure.message()));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logError(QStringLiteral("[grid] %1: background refresh errored").arg(appId), error, stackTraceOf(error));
    }
    co_return false;
}

} // namespace kestrovin
