#pragma once

#include "app/core/model/OwnedGame.h"
#include "app/sync/cache/SnapshotCache.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kestrovin {

// The stored owned list, beside the game snapshots in the cache folder.
inline constexpr auto libraryCacheFileName = "_library.acp";

// The file's bytes: the cache envelope around {"ownerSteamId": ..., "games": [...]};
// the owner is left out when it is unknown (empty).
QByteArray encodeLibraryFile(const QList<OwnedGame>& games, const QString& owner);
// The list stored in an opened envelope, when it may be shown to `steamId`: a list
// that names another owner is none. A list without an owner (written before owners
// were recorded, or with no account known) belongs to anyone. Throws JsonFormatError
// when "games" or the owner is missing or malformed.
std::optional<QList<OwnedGame>> libraryOfEnvelope(const QJsonObject& envelope, const QString& steamId);

// The stored owned list of the account, or none: a missing file, or one whose envelope
// does not open, is a silent miss; a file that cannot be read or does not hold a list
// is logged, then a miss. Read and decoded on a worker thread.
QCoro::Task<std::optional<QList<OwnedGame>>> readCachedLibrary(std::shared_ptr<SnapshotCache> cache, QString steamId);

// Replaces the stored list through "<file>.tmp", flushed and renamed over it, on a
// worker thread. Throws StorageError. Callers keep to the "library" write queue.
QCoro::Task<> writeCachedLibrary(std::shared_ptr<SnapshotCache> cache, QList<OwnedGame> games, QString steamId);

} // namespace kestrovin
