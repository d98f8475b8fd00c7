#include "app/sync/cache/SnapshotFile.h"

#include "app/core/AppLog.h"
#include "app/core/AtomicFileWrite.h"
#include "app/core/StorageError.h"
#include "app/sync/cache/CacheEnvelope.h"
#include "app/sync/cache/CanonicalSnapshotReader.h"
#include "app/sync/cache/Gzip.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrovin {

QByteArray encodeSnapshotFile(const GameSnapshot& snapshot)
{
    return encodeCacheEnvelope(expectedSnapshotJsonSize(snapshot),
                               [&](CompactJsonWriter& out) { writeSnapshotMembers(out, snapshot); });
}

SnapshotFileRead readSnapshotFile(const QString& path)
{
    try {
        const std::optional<QByteArray> bytes = readCacheFile(path);
        if (!bytes)
            return {};
        const GzipRead opened = readGzip(*bytes, cacheFileGzipRules);
        // A snapshot that inflates past the limit is a damaged file worth a log line;
        // other bodies that do not open are plain misses, as a missing file is.
        if (opened.fault == GzipFault::tooLarge && !opened.opened())
            throw StorageError(QStringLiteral("the snapshot inflates to more than %1 bytes").arg(cacheFileGzipRules.limit));
        const std::optional<QByteArray>& text = opened.bytes;
        if (!text)
            return {};
        // Files this app wrote are read straight into the records; anything else takes
        // the general reader, which decides misses and failures.
        if (std::optional<GameSnapshot> snapshot = CanonicalSnapshotReader::read(*text))
            return {std::move(snapshot), nullptr};
        const std::optional<QJsonObject> object = decodeCacheEnvelopeText(*text);
        if (!object)
            return {};
        return {snapshotFromJson(*object), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

QCoro::Task<SnapshotFileRead> readSnapshotFileInBackground(QString path)
{
    // Named before it is awaited: GCC 12 destroys lambda temporaries of a co_await
    // expression twice.
    QFuture<SnapshotFileRead> read = QtConcurrent::run([path]() { return readSnapshotFile(path); });
    co_return co_await read;
}

QCoro::Task<> writeSnapshotFile(QString file, GameSnapshot snapshot)
{
    // A game with thousands of achievements takes tens of milliseconds to encode: that
    // happens on a worker too, not only the flush.
    QFuture<QByteArray> encoded = QtConcurrent::run([snapshot]() { return encodeSnapshotFile(snapshot); });
    const QByteArray bytes = co_await encoded;
    co_await writeFileAtomicallyInBackground(file, bytes);
}

void logSnapshotReadMiss(const QString& path, std::exception_ptr failure)
{
    logWarning(QStringLiteral("[cache] read(%1) failed → miss").arg(QFileInfo(path).fileName()), std::move(failure));
}

} // namespace kestrovin
