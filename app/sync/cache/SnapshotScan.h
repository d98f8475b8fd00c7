#pragma once

#include "app/core/model/GameSnapshot.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <functional>

namespace kestrovin {

// A test over one cached snapshot. Scans run it on a worker thread, so it must hold
// only copies.
using SnapshotPredicate = std::function<bool(const GameSnapshot&)>;

// Confirmed complete for this account.
SnapshotPredicate isVerifiedFor(QString steamId);
// Every achievement unlocked but never confirmed, on a list that is this account's
// or nobody's in particular.
SnapshotPredicate looksFinishedUnverified(QString steamId);

// App id to game name of every snapshot in the folder that passes the predicate.
// Only "<integer>.acp" files count; a file that cannot be read or decoded is skipped
// silently. Synchronous: run it on a worker thread.
QMap<int, QString> scanCachedSnapshots(const QString& directory, const SnapshotPredicate& predicate);
// The same on a worker thread, with the folder and predicate copied in and a new map
// handed back.
QCoro::Task<QMap<int, QString>> scanCachedSnapshotsInBackground(QString directory, SnapshotPredicate predicate);

} // namespace kestrovin
