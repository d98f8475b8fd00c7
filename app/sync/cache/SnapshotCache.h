#pragma once

#include "app/core/model/Achievement.h"
#include "app/core/model/CompletionProof.h"
#include "app/core/model/GameSnapshot.h"
#include "app/sync/cache/SnapshotMerge.h"
#include "app/sync/cache/SnapshotScan.h"
#include "app/sync/cache/SnapshotUpdateOptions.h"
#include "engine/async/KeyedSerialChain.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

namespace kestrovin {

// A queue of cache writes: an app id for a game's file, or "library" for the
// owned-games list.
using SnapshotCacheKey = std::variant<int, QString>;

// Unix time in whole seconds from the engine's clock; every `updatedAt` and
// `verifiedAt` uses it.
qint64 nowSeconds();

// The on-disk snapshot of every game the app has read, one "<appId>.acp" file per game
// in "ach_cache" inside the application-support folder, and the completion proofs they
// carry. One instance lives for the whole run. All of it runs on the UI thread; file
// reads, writes and folder scans go to worker threads with copies of their inputs.
class SnapshotCache : public QObject {
    Q_OBJECT
public:
    explicit SnapshotCache(QObject* parent = nullptr);
    ~SnapshotCache() override;

    // "ach_cache" in the application-support folder, made on first use and then
    // remembered. Throws StorageError when there is no such folder or it cannot be made.
    QCoro::Task<QString> cacheDirectory();
    static QString snapshotFile(const QString& directory, int appId);

    // The stored snapshot, or none. A missing, damaged or old-format file is a silent
    // miss; one that decodes but does not make a snapshot is logged, then a miss.
    QCoro::Task<std::optional<GameSnapshot>> readSnapshot(int appId);
    // The stored snapshots of many games, one entry per app id, read alike in one job on
    // a worker thread (a job per game spends far longer hopping between threads than
    // decoding); misses are logged in the order of `appIds`.
    QCoro::Task<QHash<int, std::optional<GameSnapshot>>> readSnapshots(QList<int> appIds);

    // Merges a newly read list into the stored snapshot and writes it, all within the
    // game's turn of its write queue; ends when the file is on disk. `owner` is the
    // writer's Steam id, empty when unknown. Throws the write's failure.
    QCoro::Task<> updateSnapshot(int appId, ReferenceNames referenceNames, QString gameName, QString owner,
                                 QList<Achievement> achievements, qint64 updatedAt, SnapshotUpdateOptions options = {});
    // The same update, made only while the stored snapshot is still the one the caller
    // saw (`seenUpdatedAt`: its updatedAt, none when there was no snapshot). The check and
    // the write share the game's turn, so no other writer can land between them. The
    // snapshot written, or none, with nothing written, when the snapshot changed. Throws
    // the write's failure.
    QCoro::Task<std::optional<GameSnapshot>> updateSnapshotUnlessChanged(std::optional<qint64> seenUpdatedAt, int appId,
                                                  ReferenceNames referenceNames, QString gameName, QString owner,
                                                  QList<Achievement> achievements, qint64 updatedAt,
                                                  SnapshotUpdateOptions options = {});
    // Writes the snapshot whole in its game's turn; only a completion of the same
    // account may carry over, and an empty name keeps the stored one. Throws the write's failure.
    QCoro::Task<> replaceSnapshot(GameSnapshot snapshot, ReferenceNames referenceNames);

    // Runs `action` (called with no arguments, answering a QCoro::Task) after every
    // earlier action of the key has ended, however it ended. The future carries the
    // action's own result or failure; a failure never holds up the next action.
    template<typename Action>
    auto serializeByKey(SnapshotCacheKey key, Action action)
    {
        return m_writeChains.run(std::move(key), std::move(action));
    }

    // App ids of the snapshots confirmed complete for the account, and of those that
    // look finished but carry no proof; the folder is read on a worker thread.
    QCoro::Task<QSet<int>> scanVerifiedAppIds(QString steamId);
    QCoro::Task<QSet<int>> scanFinishedUnverifiedAppIds(QString steamId);

    // How many writes added or removed a completion in this run. Holders that write
    // compare it with `completionChangesSeen`, which the platinum list moves up to it
    // before each of its scans, to learn that the platinum list is out of date.
    int completionChanges() const { return m_completionChanges; }
    int completionChangesSeen() const { return m_completionChangesSeen; }
    void setCompletionChangesSeen(int seen) { m_completionChangesSeen = seen; }
    // Counts a write whose completion appeared or disappeared.
    void countCompletionChange(const std::optional<CompletionProof>& written, const std::optional<CompletionProof>& old);

private:
    // Queues an update in the game's turn; `expectedUpdatedAt`, when given, is the
    // stored updatedAt (none: no snapshot) the update may only be made over.
    QCoro::Task<std::optional<GameSnapshot>> queueUpdate(int appId, ReferenceNames referenceNames, QString gameName, QString owner,
                                  QList<Achievement> achievements, qint64 updatedAt, SnapshotUpdateOptions options,
                                  std::optional<std::optional<qint64>> expectedUpdatedAt);
    QCoro::Task<QSet<int>> scanAppIds(SnapshotPredicate predicate);

    std::optional<QString> m_cacheDir;
    KeyedSerialChain<SnapshotCacheKey> m_writeChains;
    int m_completionChanges = 0;
    int m_completionChangesSeen = -1;
};

} // namespace kestrovin
