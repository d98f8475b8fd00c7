/*
 * Keeps one gzip snapshot file per app id in a folder under the application support folder, and
 * reads, updates, replaces and scans those files away from the UI thread. Writes are queued per
 * app id through serializeByKey in call order. Each turn reads the stored file, merges or
 * replaces, checks completion against the reference names and writes. A turn holds only a QPointer
 * to the cache, so a cache destroyed before the turn runs makes it throw, and one destroyed during
 * the turn only skips the completion count. The folder path is worked out once and then kept in
 * m_cacheDir.
 */
#include "app/sync/cache/SnapshotCache.h"

#include "app/core/AppLog.h"
#include "app/core/ApplicationSupportFolder.h"
#include "app/core/StorageError.h"
#include "app/sync/cache/SnapshotFile.h"
#include "engine/async/BackgroundWorker.h"
#include "engine/async/Clock.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrovin {

namespace {

// Each snapshot file inside this folder is named after its app id.
const QString cacheFolderName = QStringLiteral("ach_cache");

// A queued write whose cache went away before its turn came does nothing and says so.
void requireAlive(const QPointer<SnapshotCache>& cache)
{
    // Throwing makes the queued turn fail like any other failed write, so the awaiting caller sees
    // an error rather than a silent skip.
    if (!cache)
        throw StorageError(QStringLiteral("the snapshot cache was closed before the write"));
}

// A read of an already resolved file: a read error or a file that does not make a
// snapshot is logged, then counts as a miss.
QCoro::Task<std::optional<GameSnapshot>> readLogged(QString file)
{
    // The result's snapshot is returned either way; a failure only adds a log line.
    SnapshotFileRead read = co_await readSnapshotFileInBackground(file);
    if (read.failure)
        logSnapshotReadMiss(file, read.failure);
    co_return std::move(read.snapshot);
}

// The stored snapshot an update may only be made over: the updatedAt it must still
// have (none: no snapshot at all). An update without one is always made.
using ExpectedUpdatedAt = std::optional<qint64>;

// The snapshot written; none when the stored snapshot is no longer the expected one, and
// nothing is written then.
QCoro::Task<std::optional<GameSnapshot>> updateInTurn(QPointer<SnapshotCache> cache, int appId, ReferenceNames referenceNames,
                               QString gameName, QString owner, QList<Achievement> achievements, qint64 updatedAt,
                               SnapshotUpdateOptions options, std::optional<ExpectedUpdatedAt> expected)
{
    requireAlive(cache);
    const QString directory = co_await cache->cacheDirectory();
    const QString file = SnapshotCache::snapshotFile(directory, appId);
    std::optional<GameSnapshot> stored = co_await readLogged(file);
    // When an expectation is given, the stored updatedAt (none when there is no stored snapshot)
    // must equal it. For example, expecting 100 while the file holds 120 means another update
    // landed first, and nothing is written. Without an expectation this check is skipped.
    if (expected && (stored ? ExpectedUpdatedAt(stored->updatedAt) : std::nullopt) != *expected)
        co_return std::nullopt;
    // A snapshot of another account is dropped before the merge, so its achievements do not carry
    // over.
    if (stored && isOtherOwner(*stored, owner)) {
        logWarning(QStringLiteral("[cache] %1: snapshot belongs to another account → replacing, not merging").arg(appId));
        stored.reset();
    }
    const GameSnapshot merged
        = mergeSnapshot(options.sticky, appId, options.source, stored, gameName, owner, achievements, updatedAt);
    // Taken after the owner check, so a dropped account's proof does not count as the old one.
    const std::optional<CompletionProof> old = stored ? stored->completion : std::nullopt;
    const GameSnapshot written = verifyCompletion(merged, referenceNames, old);
    co_await writeSnapshotFile(file, written);
    // The cache may have gone while the file was being written. The file stays, and only the count
    // is skipped.
    if (cache)
        cache->countCompletionChange(written.completion, old);
    co_return written;
}

QCoro::Task<> replaceInTurn(QPointer<SnapshotCache> cache, GameSnapshot snapshot, ReferenceNames referenceNames)
{
    requireAlive(cache);
    const QString directory = co_await cache->cacheDirectory();
    const QString file = SnapshotCache::snapshotFile(directory, snapshot.appId);
    const std::optional<GameSnapshot> stored = co_await readLogged(file);
    // An empty owner string counts the same as no owner.
    const bool ownerKnown = snapshot.ownerSteamId && !snapshot.ownerSteamId->isEmpty();
    // A replacement without an account cannot say whose list it is: it stays the
    // stored owner's, and so does that owner's completion.
    if (!ownerKnown && stored)
        snapshot.ownerSteamId = stored->ownerSteamId;
    // A replacement that knows no name (the app id stood in for it) keeps the stored one.
    if (snapshot.gameName.isEmpty() && stored)
        snapshot.gameName = stored->gameName;
    // Completion is kept only when both sides name the same non-empty owner. After the copy above,
    // an ownerless replacement matches whenever the stored owner is non-empty.
    const bool sameOwner = stored && snapshot.ownerSteamId && !snapshot.ownerSteamId->isEmpty()
        && stored->ownerSteamId == snapshot.ownerSteamId;
    const std::optional<CompletionProof> kept = sameOwner ? stored->completion : std::nullopt;
    const GameSnapshot written = verifyCompletion(snapshot, referenceNames, kept);
    co_await writeSnapshotFile(file, written);
    if (cache)
        cache->countCompletionChange(written.completion, kept);
}

} // namespace

qint64 nowSeconds()
{
    return Clock::current().nowSeconds();
}

SnapshotCache::SnapshotCache(QObject* parent)
    : QObject(parent)
{
}

SnapshotCache::~SnapshotCache() = default;

QCoro::Task<QString> SnapshotCache::cacheDirectory()
{
    // A copy: QCoro's return_value moves from any non-const lvalue it is given.
    if (m_cacheDir)
        co_return QString(*m_cacheDir);
    // Guards the member write below, because the object may be destroyed while the support folder
    // is looked up or the folder is made.
    QPointer<SnapshotCache> self(this);
    const QString support = co_await applicationSupportFolder();
    const QString directory = QDir(support).filePath(cacheFolderName);
    // Made in a worker, off the UI thread.
    auto making = runInBackgroundWorker([directory] { return QDir().mkpath(directory); });
    const bool made = co_await std::move(making);
    // mkpath also answers true when the folder already exists, so only a real failure throws.
    if (!made)
        throw StorageError(QStringLiteral("cannot create the folder %1").arg(cacheFolderName));
    // The path is remembered only once the folder exists. Two first calls that overlap can each
    // make it, which mkpath tolerates.
    if (self)
        m_cacheDir = directory;
    co_return directory;
}

QString SnapshotCache::snapshotFile(const QString& directory, int appId)
{
    // For example, app id 440 gives "440.acp" inside the directory.
    return QDir(directory).filePath(QString::number(appId) + QStringLiteral(".acp"));
}

QCoro::Task<std::optional<GameSnapshot>> SnapshotCache::readSnapshot(int appId)
{
    const QString directory = co_await cacheDirectory();
    co_return co_await readLogged(snapshotFile(directory, appId));
}

QCoro::Task<QHash<int, std::optional<GameSnapshot>>> SnapshotCache::readSnapshots(QList<int> appIds)
{
    const QString directory = co_await cacheDirectory();
    // All files are read in one thread-pool task, in the order of appIds, so reads[i] belongs to
    // appIds[i] below.
    QFuture<QList<SnapshotFileRead>> reading = QtConcurrent::run([directory, appIds]() {
        QList<SnapshotFileRead> reads;
        reads.reserve(appIds.size());
        for (const int appId : appIds)
            reads.append(readSnapshotFile(snapshotFile(directory, appId)));
        return reads;
    });
    QList<SnapshotFileRead> reads = co_await reading;
    QHash<int, std::optional<GameSnapshot>> snapshots;
    for (qsizetype i = 0; i < appIds.size(); ++i) {
        if (reads[i].failure)
            logSnapshotReadMiss(snapshotFile(directory, appIds[i]), reads[i].failure);
        // An app id listed twice is read twice, and the later read wins in the hash.
        snapshots.insert(appIds[i], std::move(reads[i].snapshot));
    }
    co_return snapshots;
}

QCoro::Task<> SnapshotCache::updateSnapshot(int appId, ReferenceNames referenceNames, QString gameName, QString owner,
                                            QList<Achievement> achievements, qint64 updatedAt,
                                            SnapshotUpdateOptions options)
{
    // With no expectation the update is always made, and its result is dropped.
    QCoro::Task<std::optional<GameSnapshot>> update =
        queueUpdate(appId, std::move(referenceNames), std::move(gameName), std::move(owner), std::move(achievements),
                    updatedAt, std::move(options), std::nullopt);
    co_await std::move(update);
}

QCoro::Task<std::optional<GameSnapshot>> SnapshotCache::updateSnapshotUnlessChanged(std::optional<qint64> seenUpdatedAt, int appId,
                                                             ReferenceNames referenceNames, QString gameName,
                                                             QString owner, QList<Achievement> achievements,
                                                             qint64 updatedAt, SnapshotUpdateOptions options)
{
    // seenUpdatedAt becomes the expectation. An empty one means the caller saw no stored snapshot,
    // so the update is made only while there is still no stored snapshot.
    return queueUpdate(appId, std::move(referenceNames), std::move(gameName), std::move(owner), std::move(achievements),
                       updatedAt, std::move(options), seenUpdatedAt);
}

QCoro::Task<std::optional<GameSnapshot>> SnapshotCache::queueUpdate(int appId, ReferenceNames referenceNames, QString gameName, QString owner,
                                             QList<Achievement> achievements, qint64 updatedAt,
                                             SnapshotUpdateOptions options,
                                             std::optional<std::optional<qint64>> expectedUpdatedAt)
{
    // Queued before the first suspension, so updates keep the order of their calls.
    QFuture<std::optional<GameSnapshot>> written = serializeByKey(
        appId, [cache = QPointer<SnapshotCache>(this), appId, referenceNames = std::move(referenceNames),
                gameName = std::move(gameName), owner = std::move(owner), achievements = std::move(achievements),
                updatedAt, options = std::move(options), expectedUpdatedAt]() {
            // updateInTurn takes its arguments by value, so the turn works on its own copies of
            // the captured values.
            return updateInTurn(cache, appId, referenceNames, gameName, owner, achievements, updatedAt, options,
                                expectedUpdatedAt);
        });
    co_return co_await written;
}

QCoro::Task<> SnapshotCache::replaceSnapshot(GameSnapshot snapshot, ReferenceNames referenceNames)
{
    const int appId = snapshot.appId;
    // Queued under the same app-id key that updates use.
    QFuture<void> written = serializeByKey(
        appId, [cache = QPointer<SnapshotCache>(this), snapshot = std::move(snapshot),
                referenceNames = std::move(referenceNames)]() { return replaceInTurn(cache, snapshot, referenceNames); });
    co_await written;
}

QCoro::Task<QSet<int>> SnapshotCache::scanVerifiedAppIds(QString steamId)
{
    return scanAppIds(isVerifiedFor(std::move(steamId)));
}

QCoro::Task<QSet<int>> SnapshotCache::scanFinishedUnverifiedAppIds(QString steamId)
{
    return scanAppIds(looksFinishedUnverified(std::move(steamId)));
}

QCoro::Task<QSet<int>> SnapshotCache::scanAppIds(SnapshotPredicate predicate)
{
    const QString directory = co_await cacheDirectory();
    const QMap<int, QString> found = co_await scanCachedSnapshotsInBackground(directory, std::move(predicate));
    // Only the app ids that matched are kept; the file paths found are dropped.
    const QList<int> appIds = found.keys();
    co_return QSet<int>(appIds.cbegin(), appIds.cend());
}

void SnapshotCache::countCompletionChange(const std::optional<CompletionProof>& written,
                                          const std::optional<CompletionProof>& old)
{
    // Counts only a proof appearing or disappearing: none to a proof, or a proof to none, adds
    // one, while one proof replaced by another adds nothing.
    if (written.has_value() != old.has_value())
        ++m_completionChanges;
}

} // namespace kestrovin
