/*
 * Runs the backfill pass, which re-reads games that look finished but are unverified for the
 * account and writes them to the snapshot cache. runBackfill gathers candidates from the local
 * snapshot and the cache and fetches their store names. It then works through the candidates in
 * batches of backfillBatchSize, stopping before any batch while the Community back-off is active.
 * Each game tries Web API stats first, then the on-disk achievements with the public catalog. A
 * game counts as confirmed only if the snapshot read back after the write carries a completion.
 */
#include "app/sync/backfill/BackfillService.h"

#include "app/core/AppLog.h"
#include "app/core/TracedError.h"
#include "app/steam/online/StoreItemBatchLoader.h"
#include "app/sync/cache/GuardedCacheWrite.h"
#include "app/sync/library/LibraryList.h"
#include "app/sync/backfill/PlayerStatsRecords.h"
#include "engine/async/WhenAll.h"
#include "engine/http/HttpFailure.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <vector>

namespace kestrovin {

QCoro::Task<int> runBackfill(BackfillService service)
{
    // No account: nothing can be verified, so the pass answers zero without touching the cache.
    if (service.steamId.isEmpty())
        co_return 0;
    const QList<int> candidates = co_await backfillCandidates(service);
    if (candidates.isEmpty())
        co_return 0;
    const int total = static_cast<int>(candidates.size());
    logInfo(QStringLiteral("[backfill] %1 game(s) look finished and were never verified").arg(total));
    // Names are fetched once for all candidates before the first batch, not per batch.
    const QHash<int, QString> names = co_await storeNamesForBackfill(service, candidates);

    int confirmed = 0;
    for (int first = 0; first < total; first += backfillBatchSize) {
        // Checked before each batch, so a back-off that starts during one batch stops the pass
        // before the next. With 7 candidates the batches are 0–2, 3–5 and 6, and a stop keeps the
        // writes already made.
        const std::optional<qint64> backoffUntil
            = service.communityBackoffUntil ? service.communityBackoffUntil() : std::nullopt;
        if (backoffUntil) {
            logInfo(QStringLiteral("[backfill] stopping early — the keyless path is in backoff until %1")
                        .arg(QDateTime::fromMSecsSinceEpoch(*backoffUntil).toLocalTime().toString(Qt::ISODate)));
            break;
        }
        std::vector<QCoro::Task<bool>> batch;
        for (int i = first; i < std::min(total, first + backfillBatchSize); ++i)
            batch.push_back(backfillGame(service, candidates[i], names.value(candidates[i])));
        // The games of a batch run together, and the loop waits for all of them before starting
        // the next batch.
        QCoro::Task<QList<bool>> all = whenAll(std::move(batch));
        const QList<bool> answers = co_await std::move(all);
        // Only true answers count; backfillGame reports every failure as false.
        confirmed += static_cast<int>(std::count(answers.cbegin(), answers.cend(), true));
    }
    logInfo(QStringLiteral("[backfill] %1 of %2 confirmed").arg(confirmed).arg(total));
    co_return confirmed;
}

QCoro::Task<QList<int>> backfillCandidates(BackfillService service)
{
    QSet<int> candidates;
    const LocalSteamSnapshot& local = service.localSnapshot;
    for (auto it = local.schemaAchievementCounts.cbegin(); it != local.schemaAchievementCounts.cend(); ++it) {
        const auto stats = local.statsFiles.constFind(it.key());
        // A local candidate has at least one achievement in its catalog and a stats file unlocking
        // exactly that many. For example, 40 of 40 qualifies, while 39 of 40, or no stats file,
        // does not.
        if (it.value() > 0 && stats != local.statsFiles.cend() && stats->unlockedCount == it.value())
            candidates.insert(static_cast<int>(it.key()));
    }
    // Cached finished-but-unverified ids are added first and verified ids removed after, so a game
    // verified earlier is never a candidate even when its local files look finished.
    candidates.unite(co_await service.cache->scanFinishedUnverifiedAppIds(service.steamId));
    candidates.subtract(co_await service.cache->scanVerifiedAppIds(service.steamId));
    // A QSet has no order, so the ids are sorted ascending here.
    QList<int> sorted(candidates.cbegin(), candidates.cend());
    std::sort(sorted.begin(), sorted.end());
    co_return sorted;
}

QCoro::Task<QHash<int, QString>> storeNamesForBackfill(BackfillService service, QList<int> appIds)
{
    // Asked in chunks, one after another, as the batch loader asks: the ids travel in
    // the URL, and servers refuse one that is too long. A failed chunk loses only its
    // own names.
    QHash<int, QString> names;
    const qsizetype chunkSize = StoreItemBatchLoader::batchSize;
    // Chunks go one after another; with a chunk size of 50, 120 ids are asked as 50, 50 and 20,
    // since mid clips the last chunk.
    for (qsizetype start = 0; start < appIds.size(); start += chunkSize) {
        try {
            QCoro::Task<QHash<int, StoreItem>> fetch = service.storeNames(appIds.mid(start, chunkSize));
            const QHash<int, StoreItem> items = co_await std::move(fetch);
            for (auto it = items.cbegin(); it != items.cend(); ++it) {
                // Empty names are skipped, so backfillGame falls back to the installed game's name
                // for those ids.
                if (!it->name.isEmpty())
                    names.insert(it.key(), it->name);
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            logWarning(QStringLiteral("[backfill] store names unavailable (%1) — falling back to what is on disk")
                           .arg(describeError(error)),
                       error);
        }
    }
    co_return names;
}

QCoro::Task<bool> backfillGame(BackfillService service, int appId, QString name)
{
    try {
        // With no store name, the name of the installed game is used.
        const QString gameName = name.isEmpty() ? installedGameName(service.localSnapshot.installedGames, appId) : name;
        const std::optional<QList<PlayerAchievement>> stats = co_await service.statsQueue->fetchPlayerStats(appId, true);
        // Non-empty Web API stats win. They are written with sticky false, source "web", and the
        // stats' own api names as reference names.
        if (stats && !stats->isEmpty())
            co_return co_await writeVerifiedSnapshot(service, false, appId, apiNamesOf(*stats), QStringLiteral("web"),
                                                     gameName, achievementsFromPlayerStats(*stats));

        QCoro::Task<std::optional<QList<Achievement>>> localRead = service.localSource(appId);
        const std::optional<QList<Achievement>> local = co_await std::move(localRead);
        // The disk path needs both a non-empty on-disk list and the public catalog. It is written
        // with sticky true, source "local", and the catalog's names as reference names.
        if (!local || local->isEmpty())
            co_return false;
        QCoro::Task<std::optional<GameAchievementCatalog>> catalogRead = service.gameAchievements(appId);
        const std::optional<GameAchievementCatalog> catalog = co_await std::move(catalogRead);
        if (!catalog)
            co_return false;
        co_return co_await writeVerifiedSnapshot(service, true, appId, catalog->names, QStringLiteral("local"), gameName,
                                                 *local);
    } catch (const HttpFailure&) {
        // A network failure is expected offline; one crash report per game would flood.
        logWarning(QStringLiteral("[backfill] %1 failed").arg(appId), std::current_exception());
    } catch (...) {
        // Any other failure is logged as an error with its stack trace. Both catch paths fall
        // through to false, so the rest of the batch goes on.
        const std::exception_ptr error = std::current_exception();
        logError(QStringLiteral("[backfill] %1 failed").arg(appId), error, stackTraceOf(error));
    }
    co_return false;
}

QCoro::Task<bool> writeVerifiedSnapshot(BackfillService service, bool sticky, int appId, ReferenceNames referenceNames,
                                        QString source, QString name, QList<Achievement> achievements)
{
    // The label carries the app id; guardedCacheWrite's false answer ends the game as unconfirmed.
    const bool written = co_await guardedCacheWrite(
        QStringLiteral("backfill(%1)").arg(appId),
        service.cache->updateSnapshot(appId, std::move(referenceNames), std::move(name), service.steamId,
                                      std::move(achievements), nowSeconds(),
                                      SnapshotUpdateOptions{sticky, std::move(source)}));
    if (!written)
        co_return false;
    // Confirmation comes from what the cache now holds, not from the written list: a stored
    // snapshot without a completion answers false.
    const std::optional<GameSnapshot> stored = co_await service.cache->readSnapshot(appId);
    co_return stored && stored->completion.has_value();
}

} // namespace kestrovin
