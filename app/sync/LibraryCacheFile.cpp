/*
 * Stores an account's owned-games list as one cache-envelope file in the snapshot cache directory,
 * and reads it back. Both directions resolve the directory on the calling coroutine. They then run
 * the file access and JSON conversion on a background worker. The worker's result comes back as a
 * LibraryFileRead, so logging stays with the caller. On read, a list written for another account
 * is dropped, while a file without an owner is accepted for any account.
 */
#include "app/sync/LibraryCacheFile.h"

#include "app/core/AppLog.h"
#include "app/core/AtomicFileWrite.h"
#include "app/core/JsonFormatError.h"
#include "app/core/JsonRead.h"
#include "app/core/TracedError.h"
#include "engine/async/BackgroundWorker.h"
#include "app/sync/CacheEnvelope.h"

#include <QDir>

namespace kestrovin {

namespace {

const QString gamesKey = QStringLiteral("games");
const QString ownerKey = QStringLiteral("ownerSteamId");

QString libraryFile(const QString& directory)
{
    return QDir(directory).filePath(QString::fromLatin1(libraryCacheFileName));
}

// found is a list usable for this account; missing means readCacheEnvelopeFile gave no envelope;
// otherOwner is an owner mismatch; failed means an exception was captured.
enum class LibraryFileOutcome { found, missing, otherOwner, failed };

// What the worker found, logged by the caller.
struct LibraryFileRead {
    LibraryFileOutcome outcome = LibraryFileOutcome::missing;
    QList<OwnedGame> games;
    // Set only for the failed outcome, so the caller can log the exception and its stack trace
    // after the worker has returned.
    std::exception_ptr failure;
};

LibraryFileRead readLibraryFile(const QString& path, const QString& steamId)
{
    // Catches everything, including a JsonFormatError from a malformed list, so the worker always
    // hands back a value and errors become the failed outcome.
    try {
        const std::optional<QJsonObject> envelope = readCacheEnvelopeFile(path);
        if (!envelope)
            return {};
        std::optional<QList<OwnedGame>> games = libraryOfEnvelope(*envelope, steamId);
        if (!games)
            return {LibraryFileOutcome::otherOwner, {}, nullptr};
        return {LibraryFileOutcome::found, std::move(*games), nullptr};
    } catch (...) {
        return {LibraryFileOutcome::failed, {}, std::current_exception()};
    }
}

} // namespace

QByteArray encodeLibraryFile(const QList<OwnedGame>& games, const QString& owner)
{
    OrderedJson list = OrderedJson::array();
    for (const OwnedGame& game : games)
        list.append(ownedGameToJson(game));
    OrderedJson payload = OrderedJson::object();
    // An empty owner is left out of the file, and such a file later reads back for any account.
    if (!owner.isEmpty())
        payload.insert(ownerKey, owner);
    payload.insert(gamesKey, std::move(list));
    return encodeCacheEnvelope(payload);
}

std::optional<QList<OwnedGame>> libraryOfEnvelope(const QJsonObject& envelope, const QString& steamId)
{
    // A missing or non-string owner reads as empty, which matches every account below.
    const QString owner = json::optionalString(envelope, ownerKey).value_or(QString());
    const std::optional<QJsonArray> list = json::optionalArray(envelope, gamesKey);
    // The list is validated before the owner check, so a malformed file throws even when it
    // belongs to another account.
    if (!list)
        throw JsonFormatError(QStringLiteral("\"games\" is missing"));
    QList<OwnedGame> games;
    games.reserve(list->size());
    for (const QJsonValue& element : *list) {
        if (!element.isObject())
            throw JsonFormatError(QStringLiteral("\"games\" must hold only objects"));
        games.append(ownedGameFromJson(element.toObject()));
    }
    // For example, owner "" or owner equal to steamId returns the games, while any other owner
    // answers none.
    if (!owner.isEmpty() && owner != steamId)
        return std::nullopt;
    return games;
}

QCoro::Task<std::optional<QList<OwnedGame>>> readCachedLibrary(std::shared_ptr<SnapshotCache> cache, QString steamId)
{
    const QString directory = co_await cache->cacheDirectory();
    const QString path = libraryFile(directory);
    // Named before they are awaited: GCC 12 destroys lambda temporaries of a co_await
    // expression twice.
    auto readFile = [path, steamId]() { return readLibraryFile(path, steamId); };
    QCoro::Task<LibraryFileRead> reading = runInBackgroundWorker(std::move(readFile));
    const LibraryFileRead read = co_await std::move(reading);
    switch (read.outcome) {
    case LibraryFileOutcome::found:
        co_return read.games;
    case LibraryFileOutcome::otherOwner:
        logInfo(QStringLiteral("[library] cached list belongs to another account → ignored"));
        break;
    case LibraryFileOutcome::failed:
        // A failed read is logged as a warning with its trace and then treated as a miss,
        // answering none just like a missing file.
        logWarning(QStringLiteral("[cache] readGames failed → miss"), read.failure, stackTraceOf(read.failure));
        break;
    case LibraryFileOutcome::missing:
        break;
    }
    co_return std::nullopt;
}

QCoro::Task<> writeCachedLibrary(std::shared_ptr<SnapshotCache> cache, QList<OwnedGame> games, QString steamId)
{
    const QString directory = co_await cache->cacheDirectory();
    const QString path = libraryFile(directory);
    // A few thousand games take a while to encode: that runs on the worker too.
    auto writeFile = [path, games, steamId]() {
        // Both the encoding and the atomic write run on the worker. The true only gives the worker
        // task a value, and the awaited result is not read.
        writeFileAtomically(path, encodeLibraryFile(games, steamId));
        return true;
    };
    QCoro::Task<bool> writing = runInBackgroundWorker(std::move(writeFile));
    co_await std::move(writing);
}

} // namespace kestrovin
