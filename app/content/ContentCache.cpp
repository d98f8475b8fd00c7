#include "app/content/ContentCache.h"

#include "app/content/ContentCacheError.h"
#include "app/core/AppLog.h"
#include "app/core/ApplicationSupportFolder.h"
#include "app/core/AtomicFileWrite.h"
#include "app/core/StorageError.h"
#include "engine/async/BackgroundWorker.h"
#include "engine/platform/RegularFileRead.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrovin {

struct ContentCache::State {
    std::optional<QString> directory;
};

namespace {

const auto folderName = QStringLiteral("content_cache");

// What a file step on the thread pool hands back; errors cross as text and are
// raised again on the UI thread.
struct FileOutcome {
    QString error;
    std::optional<CachedBlob> blob;
};

QString failure(const QFile& file, const QString& action)
{
    return QStringLiteral("could not %1 %2: %3").arg(action, file.fileName(), file.errorString());
}

QString removeIfPresent(const QString& path)
{
    QFile file(path);
    if (!file.exists() || file.remove())
        return {};
    return failure(file, QStringLiteral("remove"));
}

// The bytes of one file of an entry, or none when it is missing. A file that cannot be
// read (a named pipe or a folder in its place among them) sets the error.
std::optional<QByteArray> readFile(const QString& path, QString& error)
{
    RegularFileRead file = readRegularFile(path);
    if (file.outcome == RegularFileRead::Outcome::missing)
        return std::nullopt;
    if (!file.wasRead()) {
        error = QStringLiteral("could not read %1: %2").arg(path, file.reason);
        return std::nullopt;
    }
    return std::move(file.bytes);
}

FileOutcome readEntry(const QString& blobPath, const QString& etagPath)
{
    FileOutcome outcome;
    if (!QFileInfo::exists(blobPath))
        return outcome;
    std::optional<QString> etag;
    const auto text = readFile(etagPath, outcome.error);
    if (!outcome.error.isEmpty())
        return outcome;
    if (text && !text->isEmpty())
        etag = QString::fromUtf8(*text);
    auto bytes = readFile(blobPath, outcome.error);
    if (!bytes)
        return outcome;
    outcome.blob = CachedBlob{std::move(*bytes), std::move(etag)};
    return outcome;
}

// Through a temporary file and a rename: a crash or a full disk mid-write leaves the
// old file whole, never a short one.
QString replaceFile(const QString& path, const QByteArray& bytes)
{
    try {
        writeFileAtomically(path, bytes);
        return {};
    } catch (const StorageError& error) {
        return QString::fromUtf8(error.what());
    }
}

FileOutcome writeEntry(const QString& blobPath, const QString& etagPath, const QByteArray& bytes,
                       const std::optional<QString>& etag)
{
    // The old validator goes first: should the body write fail, no entry is left whose
    // validator vouches for bytes it was not sent with.
    if (QString error = removeIfPresent(etagPath); !error.isEmpty())
        return {error, {}};
    if (QString error = replaceFile(blobPath, bytes); !error.isEmpty())
        return {error, {}};
    if (etag && !etag->isEmpty())
        return {replaceFile(etagPath, etag->toUtf8()), {}};
    return {};
}

FileOutcome deleteEntry(const QString& blobPath, const QString& etagPath)
{
    // Both files are tried even when the first refuses, so no validator outlives its body.
    const QString blobError = removeIfPresent(blobPath);
    const QString etagError = removeIfPresent(etagPath);
    return {blobError.isEmpty() ? etagError : blobError, {}};
}

// QCoro's co_return moves from a non-const lvalue, so the kept folder is handed out as a copy.
QCoro::Task<QString> resolveDirectory(std::shared_ptr<ContentCache::State> state)
{
    if (state->directory)
        co_return QString(*state->directory);
    const QString base = co_await applicationSupportFolder();
    const QString directory = QDir(base).filePath(folderName);
    // Made in a worker, off the UI thread.
    auto making = runInBackgroundWorker([directory] { return QDir().mkpath(directory); });
    const bool made = co_await std::move(making);
    if (!made)
        throw ContentCacheError(QStringLiteral("could not create %1").arg(directory));
    if (!state->directory)
        state->directory = directory;
    co_return QString(*state->directory);
}

// Each future is named before it is awaited: GCC 12 destroys a lambda's captures twice
// when the lambda is a temporary inside a co_await expression.
QCoro::Task<std::optional<CachedBlob>> readEntryOrThrow(std::shared_ptr<ContentCache::State> state, QString key)
{
    const QString directory = co_await resolveDirectory(state);
    const QString blobPath = ContentCache::blobFile(directory, key);
    const QString etagPath = ContentCache::etagFile(directory, key);
    QFuture<FileOutcome> reading = QtConcurrent::run([blobPath, etagPath] { return readEntry(blobPath, etagPath); });
    FileOutcome outcome = co_await reading;
    if (!outcome.error.isEmpty())
        throw ContentCacheError(outcome.error);
    co_return std::move(outcome.blob);
}

QCoro::Task<std::optional<CachedBlob>> readEntryOf(std::shared_ptr<ContentCache::State> state, QString key)
{
    std::optional<CachedBlob> blob;
    try {
        blob = co_await readEntryOrThrow(std::move(state), key);
    } catch (...) {
        logWarning(QStringLiteral("[content] cache read(%1) failed → miss").arg(key), std::current_exception());
    }
    co_return blob;
}

QCoro::Task<> writeEntryOf(std::shared_ptr<ContentCache::State> state, QString key, QByteArray bytes,
                           std::optional<QString> etag)
{
    const QString directory = co_await resolveDirectory(state);
    const QString blobPath = ContentCache::blobFile(directory, key);
    const QString etagPath = ContentCache::etagFile(directory, key);
    QFuture<FileOutcome> writing = QtConcurrent::run(
        [blobPath, etagPath, bytes = std::move(bytes), etag = std::move(etag)] { return writeEntry(blobPath, etagPath, bytes, etag); });
    const FileOutcome outcome = co_await writing;
    if (!outcome.error.isEmpty())
        throw ContentCacheError(outcome.error);
}

QCoro::Task<> deleteEntryOrThrow(std::shared_ptr<ContentCache::State> state, QString key)
{
    const QString directory = co_await resolveDirectory(state);
    const QString blobPath = ContentCache::blobFile(directory, key);
    const QString etagPath = ContentCache::etagFile(directory, key);
    QFuture<FileOutcome> deleting = QtConcurrent::run([blobPath, etagPath] { return deleteEntry(blobPath, etagPath); });
    const FileOutcome outcome = co_await deleting;
    if (!outcome.error.isEmpty())
        throw ContentCacheError(outcome.error);
}

QCoro::Task<> deleteEntryOf(std::shared_ptr<ContentCache::State> state, QString key)
{
    try {
        co_await deleteEntryOrThrow(std::move(state), key);
    } catch (...) {
        logWarning(QStringLiteral("[content] cache delete(%1) failed").arg(key), std::current_exception());
    }
}

} // namespace

ContentCache::ContentCache()
    : m_state(std::make_shared<State>())
{
}

QCoro::Task<QString> ContentCache::contentCacheDirectory() const
{
    return resolveDirectory(m_state);
}

QCoro::Task<std::optional<CachedBlob>> ContentCache::readContentCache(QString key) const
{
    return readEntryOf(m_state, std::move(key));
}

QCoro::Task<> ContentCache::writeContentCache(QString key, QByteArray bytes, std::optional<QString> etag) const
{
    return writeEntryOf(m_state, std::move(key), std::move(bytes), std::move(etag));
}

QCoro::Task<> ContentCache::deleteContentCache(QString key) const
{
    return deleteEntryOf(m_state, std::move(key));
}

QString ContentCache::blobFile(const QString& directory, const QString& key)
{
    return QDir(directory).filePath(key + QStringLiteral(".bin"));
}

QString ContentCache::etagFile(const QString& directory, const QString& key)
{
    return QDir(directory).filePath(key + QStringLiteral(".etag"));
}

} // namespace kestrovin
