/*
 * Serves decoded images through three layers: a memory cache bounded by bytes and keyed by
 * address, decode size and fit; shared in-flight loads and downloads held in hashes and told apart
 * by ids; and, for network addresses, files on disk listed in an SQLite index reached over a
 * method channel. `load` checks memory, counts itself as a waiter for the address, then joins or
 * starts `loadUncached`, which picks a loader by scheme and remembers the image on success. A
 * network load tries the kept file first, then joins or starts a download, decodes the bytes, and
 * stores them only after that. The static coroutines take a guarded pointer and check it again
 * after each await, since the cache may be destroyed while they are suspended.
 */
#include "engine/images/ImageCache.h"

#include "engine/async/SharedFuture.h"
#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"
#include "engine/images/AssetFiles.h"
#include "engine/images/ImageDownloads.h"
#include "engine/images/ImageDecoding.h"
#include "engine/images/ImageLoadError.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <iterator>

namespace kestrovin {

namespace {

const QString sqliteChannel = QString::fromLatin1(channels::sqlite);

// One row per kept file; the file's name is the hash of the address.
const QString methodOpen = QStringLiteral("open");
const QString methodExecute = QStringLiteral("execute");
const QString methodQuery = QStringLiteral("query");

// Because `url` is the primary key, store's INSERT OR REPLACE rewrites an address's row instead of
// adding a second one.
constexpr const char* createIndex =
    "CREATE TABLE IF NOT EXISTS images (url TEXT PRIMARY KEY NOT NULL, file TEXT NOT NULL, bytes INTEGER NOT NULL)";

// This single text form is the key in every hash and in the index, and it is what gets hashed into
// the file name.
QString addressKey(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

// For messages: the address without its query or user part, which may carry secrets.
QString shownAddress(const QUrl& url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

// A negative side becomes zero; for example, (-5, 100) becomes (0, 100).
QSize normalisedSize(QSize size)
{
    return QSize(std::max(0, size.width()), std::max(0, size.height()));
}

ImageLoadError cacheClosed()
{
    return ImageLoadError(QStringLiteral("The image cache closed while loading"));
}

void warnIndex(const char* what, const QUrl& url)
{
    qWarning().noquote() << QStringLiteral("[images] %1 failed for %2").arg(QLatin1String(what), shownAddress(url));
}

// The map the SQLite channel receives; the parameters follow the order of the statement's ? marks.
QVariantMap statement(int database, const QString& sql, const QVariantList& parameters = {})
{
    return {{QStringLiteral("database"), database},
            {QStringLiteral("sql"), sql},
            {QStringLiteral("parameters"), parameters}};
}

} // namespace

// One load's wait for an address, from its start to its end or to the cancellation of its
// token, whichever comes first. Lives in the load's frame, which never moves.
class ImageCache::Interest {
public:
    // The first waiter for an address creates its Demand entry through operator[], and `load` then
    // reads that entry's token for a new download.
    Interest(ImageCache* cache, QString key, std::optional<CancelToken> waiting)
        : m_cache(cache)
        , m_key(std::move(key))
        , m_waiting(std::move(waiting))
    {
        ++cache->m_demand[m_key].waiters;
        if (m_waiting)
            m_callback = m_waiting->onCancel([this] { drop(true); });
    }
    // Ending normally, or by an exception, only lowers the count and never cancels anything.
    ~Interest() { drop(false); }
    Interest(const Interest&) = delete;
    Interest& operator=(const Interest&) = delete;

private:
    void drop(bool calledOff)
    {
        // Cancellation and destruction both call this, so the flag keeps the waiter from being
        // counted off twice.
        if (m_dropped)
            return;
        m_dropped = true;
        if (m_waiting)
            m_waiting->removeCallback(m_callback);
        // This is null once the cache is destroyed, and then there is no count to lower.
        if (m_cache)
            m_cache->loseWaiter(m_key, calledOff);
    }

    QPointer<ImageCache> m_cache;
    QString m_key;
    std::optional<CancelToken> m_waiting;
    quint64 m_callback = 0;
    bool m_dropped = false;
};

// The memory budget becomes the cache's maximum total cost.
ImageCache::ImageCache(ImageCacheOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_memory(m_options.memoryBudgetBytes)
    , m_downloader(m_options.downloads ? m_options.downloads : ImageDownloads::shared())
{
}

ImageCache::~ImageCache()
{
    // The database is closed only if opening it finished with an id; an open still running, or one
    // that failed, is left alone.
    if (m_database && m_database->isFinished() && m_database->isValid() && m_database->resultCount() > 0) {
        try {
            const int id = m_database->result();
            // Runs on after the cache is gone; nothing waits for the answer.
            auto closing = MethodChannel(sqliteChannel, m_options.registry)
                               .invoke(QStringLiteral("close"), QVariantMap{{QStringLiteral("database"), id}});
        } catch (...) {
        }
    }
}

QString ImageCache::fileNameFor(const QUrl& url)
{
    // The name is the SHA-256 hex of the UTF-8 key: 64 characters with no path characters taken
    // from the address.
    return QString::fromLatin1(
        QCryptographicHash::hash(addressKey(url).toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<QImage> ImageCache::load(QUrl url, QSize decodeSize, DecodeFit fit, std::optional<CancelToken> waiting)
{
    if (!url.isValid() || url.scheme().isEmpty())
        throw ImageLoadError(QStringLiteral("Not an image address: %1").arg(shownAddress(url)));
    const QSize size = normalisedSize(decodeSize);
    // Without a bound both fits are the image's own size: one decode serves both.
    const MemoryKey key{addressKey(url), size, size.isNull() ? DecodeFit::within : fit};
    // A memory hit returns at once without counting a waiter, and QCache marks it as recently
    // used.
    if (const QImage* kept = m_memory.object(key))
        co_return *kept;
    // A token that is already cancelled fails here, before it is counted, so it never starts a
    // download.
    if (waiting && waiting->isCancelled())
        throw ImageLoadError(QStringLiteral("The load of %1 was called off").arg(shownAddress(url)));
    // This must come before `m_demand.value(key.url)` so the entry and its token exist; it lives
    // until this coroutine ends.
    const Interest interest(this, key.url, waiting);
    Pending<QImage> pending = m_loads.value(key);
    if (!m_loads.contains(key)) {
        pending.id = m_nextPending++;
        pending.future =
            shareTask(loadUncached(QPointer<ImageCache>(this), url, key, m_demand.value(key.url).cancel, pending.id));
        // A task that has already finished has run its own removal, so inserting it here would
        // leave a stale entry behind.
        if (!pending.future.isFinished())
            m_loads.insert(key, pending);
    }
    QFuture<QImage> future = pending.future;
    // A shared failure is rethrown to every load that joined.
    co_return co_await future;
}

void ImageCache::loseWaiter(const QString& key, bool calledOff)
{
    const auto it = m_demand.find(key);
    // Only the last waiter to leave goes on.
    if (it == m_demand.end() || --it->waiters > 0)
        return;
    CancelToken cancel = it->cancel;
    // Erasing first means a later load gets its own Demand entry instead of this one.
    m_demand.erase(it);
    // When the last waiter ended normally, nothing needs stopping.
    if (!calledOff)
        return;
    // Nobody waits any more: the download leaves its queue or stops, and a later load of
    // the address starts afresh instead of joining the loads that now fail.
    m_downloads.remove(key);
    // Removes the pending loads of every size and fit of this address.
    for (auto load = m_loads.begin(); load != m_loads.end();)
        load = load.key().url == key ? m_loads.erase(load) : std::next(load);
    cancel.cancel();
}

QCoro::Task<QImage> ImageCache::loadUncached(QPointer<ImageCache> self, QUrl url, MemoryKey key, CancelToken cancel,
                                             quint64 id)
{
    QImage image;
    // The error is caught so the cleanup below runs on both success and failure before it is
    // rethrown.
    std::exception_ptr error;
    try {
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            image = co_await loadNetwork(self, url, key.size, key.fit, cancel);
        } else if (scheme == QLatin1String("file") || scheme == QLatin1String("asset")) {
            const QString path = scheme == QLatin1String("file")
                                     ? url.toLocalFile()
                                     : assetFilePath(url.path(), self->m_options.programFolder);
            // The path is empty for an asset key that assetFilePath rejects.
            if (path.isEmpty())
                throw ImageLoadError(QStringLiteral("Not an image file: %1").arg(shownAddress(url)));
            QFuture<QImage> decoding = self->decodeFileInWorker(path, key.size, key.fit);
            image = co_await decoding;
            if (image.isNull())
                throw ImageLoadError(QStringLiteral("Cannot read or decode %1").arg(shownAddress(url)));
        } else {
            throw ImageLoadError(QStringLiteral("No loader for the address %1").arg(shownAddress(url)));
        }
    } catch (...) {
        error = std::current_exception();
    }
    // When the cache is gone, there is nothing to clean up or remember.
    if (self) {
        // The entry may now belong to a newer load: if load 3 was called off and erased and load 7
        // replaced it, then when 3 ends the stored id is 7, so 7 stays.
        if (self->m_loads.value(key).id == id)
            self->m_loads.remove(key);
        if (!error)
            self->remember(key, image);
    }
    if (error)
        std::rethrow_exception(error);
    co_return image;
}

QCoro::Task<QImage> ImageCache::loadNetwork(QPointer<ImageCache> self, QUrl url, QSize decodeSize, DecodeFit fit,
                                            CancelToken cancel)
{
    const QString key = addressKey(url);

    // 1. A file kept by an earlier download; one that no longer decodes is dropped.
    std::optional<QString> kept;
    try {
        // A failed index read is only warned about, and the load falls through to a download.
        kept = co_await storedFile(self, url);
    } catch (...) {
        warnIndex("reading the index", url);
    }
    // The guarded pointer is checked again after each await.
    if (!self)
        throw cacheClosed();
    if (kept) {
        QFuture<QImage> decoding = self->decodeFileInWorker(*kept, decodeSize, fit);
        const QImage image = co_await decoding;
        if (!image.isNull())
            co_return image;
        // Failing to drop the file is warned about, and the address is downloaded again anyway.
        try {
            co_await forgetStored(self, url);
        } catch (...) {
            warnIndex("dropping an undecodable file", url);
        }
        if (!self)
            throw cacheClosed();
    }

    // 2. One download per address at a time.
    Pending<QByteArray> pending = self->m_downloads.value(key);
    if (!self->m_downloads.contains(key)) {
        pending.id = self->m_nextPending++;
        pending.future = shareTask(download(self, key, cancel, pending.id));
        // The same rule as in `load` applies: a task that has already finished is not inserted.
        if (!pending.future.isFinished())
            self->m_downloads.insert(key, pending);
    }
    QFuture<QByteArray> downloading = pending.future;
    // A failed or cancelled download propagates out of this load.
    const QByteArray bytes = co_await downloading;
    if (!self)
        throw cacheClosed();

    // 3. Kept only once the bytes proved to be an image.
    QFuture<QImage> decoding = self->decodeInWorker(bytes, decodeSize, fit);
    const QImage image = co_await decoding;
    // Bytes that are not an image are never stored.
    if (image.isNull())
        throw ImageLoadError(QStringLiteral("The answer from %1 is no image").arg(shownAddress(url)));
    // Loads of several sizes that share one download each reach this point; only the first writes
    // the file and the row.
    if (self && !self->m_storing.contains(key)) {
        self->m_storing.insert(key);
        try {
            co_await store(self, url, bytes);
        } catch (...) {
            warnIndex("keeping the file", url);
        }
        if (self)
            self->m_storing.remove(key);
    }
    co_return image;
}

// Fetches through the shared download queues with the address's token and keeps only the body.
QCoro::Task<QByteArray> ImageCache::download(QPointer<ImageCache> self, QString key, CancelToken cancel, quint64 id)
{
    QByteArray body;
    std::exception_ptr error;
    try {
        QCoro::Task<HttpResponse> fetching = self->m_downloader->fetch(QUrl(key), self->m_options.http, cancel);
        const HttpResponse response = co_await std::move(fetching);
        body = response.body;
    } catch (...) {
        error = std::current_exception();
    }
    // As in loadUncached, only this download's own entry is removed.
    if (self && self->m_downloads.value(key).id == id)
        self->m_downloads.remove(key);
    if (error)
        std::rethrow_exception(error);
    co_return body;
}

QCoro::Task<int> ImageCache::database(QPointer<ImageCache> self)
{
    if (!self)
        throw cacheClosed();
    // There is one shared open per cache, and concurrent callers join it.
    if (!self->m_database)
        self->m_database = shareTask(openIndex(self));
    QFuture<int> opening = *self->m_database;
    try {
        // After a success, the finished future answers later callers at once.
        co_return co_await opening;
    } catch (...) {
        // A failed open is tried again by the next load.
        if (self)
            self->m_database.reset();
        throw;
    }
}

// Makes the folder on a worker, opens "index.db" over the channel and creates the table, then
// answers the channel's database id.
QCoro::Task<int> ImageCache::openIndex(QPointer<ImageCache> self)
{
    const QString folder = self->m_options.folder;
    const MethodChannel channel(sqliteChannel, self->m_options.registry);
    // Every awaited future and every argument is a named local: GCC 12 mishandles
    // temporaries that live across a suspension.
    QFuture<bool> making = QtConcurrent::run([folder] { return QDir().mkpath(folder); });
    const bool made = co_await making;
    if (!made)
        throw ImageLoadError(QStringLiteral("Cannot make the image cache folder"));
    const QVariantMap openArguments{{QStringLiteral("path"), folder + QStringLiteral("/index.db")}};
    const int id = (co_await channel.invoke(methodOpen, openArguments)).toInt();
    const QVariantMap create = statement(id, QString::fromLatin1(createIndex));
    co_await channel.invoke(methodExecute, create);
    co_return id;
}

QCoro::Task<std::optional<QString>> ImageCache::storedFile(QPointer<ImageCache> self, QUrl url)
{
    const int id = co_await database(self);
    if (!self)
        throw cacheClosed();
    const MethodChannel channel(sqliteChannel, self->m_options.registry);
    const QString path = self->m_options.folder + QLatin1Char('/') + fileNameFor(url);
    const QVariantMap select = statement(id, QStringLiteral("SELECT file FROM images WHERE url = ?"), {addressKey(url)});
    const QVariantMap answer = (co_await channel.invoke(methodQuery, select)).toMap();
    // Only whether the row exists is checked; if its file is missing, the decode in loadNetwork
    // gives a null image, and the address is forgotten and downloaded again.
    if (answer.value(QStringLiteral("rows")).toList().isEmpty())
        co_return std::nullopt;
    // The file's name comes from the address, never from the index.
    co_return path;
}

// The file is written before the row, so a row written here never names a file that is not yet
// complete.
QCoro::Task<> ImageCache::store(QPointer<ImageCache> self, QUrl url, QByteArray bytes)
{
    const int id = co_await database(self);
    if (!self)
        throw cacheClosed();
    const QString name = fileNameFor(url);
    const QString path = self->m_options.folder + QLatin1Char('/') + name;
    const MethodChannel channel(sqliteChannel, self->m_options.registry);
    QFuture<bool> writing = QtConcurrent::run([path, bytes] {
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a reader
        // never sees a half-written file; a short write also fails.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    });
    const bool written = co_await writing;
    if (!written)
        throw ImageLoadError(QStringLiteral("Cannot write the image cache file"));
    const QVariantMap insert =
        statement(id, QStringLiteral("INSERT OR REPLACE INTO images (url, file, bytes) VALUES (?, ?, ?)"),
                  {addressKey(url), name, qint64(bytes.size())});
    co_await channel.invoke(methodExecute, insert);
}

QCoro::Task<> ImageCache::forgetStored(QPointer<ImageCache> self, QUrl url)
{
    const int id = co_await database(self);
    if (!self)
        throw cacheClosed();
    const QString path = self->m_options.folder + QLatin1Char('/') + fileNameFor(url);
    const MethodChannel channel(sqliteChannel, self->m_options.registry);
    // The row goes before the file, so a failed removal leaves a file that no row names.
    const QVariantMap remove = statement(id, QStringLiteral("DELETE FROM images WHERE url = ?"), {addressKey(url)});
    co_await channel.invoke(methodExecute, remove);
    // A file that is already missing counts as removed.
    QFuture<bool> removing = QtConcurrent::run([path] { return !QFile::exists(path) || QFile::remove(path); });
    const bool removed = co_await removing;
    if (!removed)
        throw ImageLoadError(QStringLiteral("Cannot remove the image cache file"));
}

QCoro::Task<> ImageCache::evict(QUrl url)
{
    const QString key = addressKey(url);
    // The keys are copied first so entries can be removed while looping.
    const QList<MemoryKey> keys = m_memory.keys();
    for (const MemoryKey& memoryKey : keys) {
        if (memoryKey.url == key)
            m_memory.remove(memoryKey);
    }
    co_await forgetStored(QPointer<ImageCache>(this), url);
}

QFuture<QImage> ImageCache::decodeInWorker(QByteArray bytes, QSize decodeSize, DecodeFit fit) const
{
    // The bytes and the options' probe are captured by value; the probe runs on the worker before
    // each decode.
    return QtConcurrent::run([bytes, decodeSize, fit, probe = m_options.decodeProbe] {
        if (probe)
            probe();
        return decodeImage(bytes, decodeSize, fit);
    });
}

QFuture<QImage> ImageCache::decodeFileInWorker(QString path, QSize decodeSize, DecodeFit fit) const
{
    return QtConcurrent::run([path, decodeSize, fit, probe = m_options.decodeProbe] {
        if (probe)
            probe();
        return decodeImageFile(path, decodeSize, fit);
    });
}

void ImageCache::remember(const MemoryKey& key, const QImage& image)
{
    if (image.isNull())
        return;
    // QCache owns the new QImage, costed by its pixel bytes, and drops the least recently used
    // entries once the total exceeds the budget; an image that costs more than the whole budget is
    // deleted at once.
    m_memory.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
}

} // namespace kestrovin
