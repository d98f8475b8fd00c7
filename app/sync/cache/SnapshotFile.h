#pragma once

#include "app/core/model/GameSnapshot.h"
#include "app/sync/cache/SnapshotFileRead.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace kestrovin {

// The cache file bytes of one snapshot.
QByteArray encodeSnapshotFile(const GameSnapshot& snapshot);

// Reads and decodes one snapshot file; safe on any thread.
SnapshotFileRead readSnapshotFile(const QString& path);
// The same on a worker thread.
QCoro::Task<SnapshotFileRead> readSnapshotFileInBackground(QString path);
// The warning for a snapshot file that could not be read and so counts as a miss.
void logSnapshotReadMiss(const QString& path, std::exception_ptr failure);

// Replaces the file through "<file>.tmp", flushed to disk and renamed over it, so a
// reader sees the old or the new snapshot, never a part. Encoding and writing run on
// worker threads. Throws StorageError.
QCoro::Task<> writeSnapshotFile(QString file, GameSnapshot snapshot);

} // namespace kestrovin
