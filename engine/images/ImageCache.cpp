#include "engine/images/ImageCache.h"

#include "engine/async/SharedFuture.h"
#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"
#include "engine/http/HttpClient.h"
#include "engine/images/AssetFiles.h"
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

namespace kestrovin {

namespace {

const QString sqliteChannel = QString::fromLatin1(channels::sqlite);

// One row per kept file; the file's name is the hash of the address.
const QString methodOpen = QStringLiteral("open");
const QString methodExecute = QStringLiteral("execute");
const QString methodQuery = QStringLiteral("query");

constexpr const char* createIndex =
    "CREATE TABLE IF NOT EXISTS images (url TEXT PRIMARY KEY NOT NULL, file TEXT NOT NULL, bytes INTEGER NOT NULL)";

QString addressKey(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

// For messages: the address without its query or user part, which may carry secrets.
QString shownAddress(const QUrl& url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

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

QVariantMap statement(int database, const QString& sql, const QVariantList& parameters = {})
{
    return {{QStringLiteral("database"), database},
            {QStringLiteral("sql"), sql},
            {QStringLiteral("parameters"), parameters}};
}

} // namespace

ImageCache::ImageCache(ImageCacheOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_memory(m_options.memoryBudgetBytes)
{
}

ImageCache::~ImageCache()
{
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
    return QString::fromLatin1(
        QCryptographicHash::hash(addressKey(url).toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<QImage> ImageCache::load(QUrl url, QSize decodeSize, DecodeFit fit)
{
    if (!url.isValid() || url.scheme().isEmpty())
        throw ImageLoadError(QStringLiteral("Not an image address: %1").arg(shownAddress(url)));
    const QSize size = normalisedSize(decodeSize);
    // Without a bound both fits are the image's own size: one decode serves both.
    const MemoryKey key{addressKey(url), size, size.isNull() ? DecodeFit::within : fit};
    if (const QImage* kept = m_memory.object(key))
        co_return *kept;
    QFuture<QImage> future = m_loads.value(key);
    if (!m_loads.contains(key)) {
        future = shareTask(loadUncached(QPointer<ImageCache>(this), url, key));
        if (!future.isFinished())
            m_loads.insert(key, future);
    }
    co_return co_await future;
}

QCoro::Task<QImage> ImageCache::loadUncached(QPointer<ImageCache> self, QUrl url, MemoryKey key)
{
    QImage image;
    std::exception_ptr error;
    try {
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            image = co_await loadNetwork(self, url, key.size, key.fit);
        } else if (scheme == QLatin1String("file") || scheme == QLatin1String("asset")) {
            const QString path = scheme == QLatin1String("file")
                                     ? url.toLocalFile()
                                     : assetFilePath(url.path(), self->m_options.programFolder);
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
    if (self) {
        self->m_loads.remove(key);
        if (!error)
            self->remember(key, image);
    }
    if (error)
        std::rethrow_exception(error);
    co_return image;
}

QCoro::Task<QImage> ImageCache::loadNetwork(QPointer<ImageCache> self, QUrl url, QSize decodeSize, DecodeFit fit)
{
    const QString key = addressKey(url);

    // 1. A file kept by an earlier download; one that no longer decodes is dropped.
    std::optional<QString> kept;
    try {
        kept = co_await storedFile(self, url);
    } catch (...) {
        warnIndex("reading the index", url);
    }
    if (!self)
        throw cacheClosed();
    if (kept) {
        QFuture<QImage> decoding = self->decodeFileInWorker(*kept, decodeSize, fit);
        const QImage image = co_await decoding;
        if (!image.isNull())
            co_return image;
        try {
            co_await forgetStored(self, url);
        } catch (...) {
            warnIndex("dropping an undecodable file", url);
        }
        if (!self)
            throw cacheClosed();
    }

    // 2. One download per address at a time.
    QFuture<QByteArray> downloading = self->m_downloads.value(key);
    if (!self->m_downloads.contains(key)) {
        downloading = shareTask(download(self, key));
        if (!downloading.isFinished())
            self->m_downloads.insert(key, downloading);
    }
    const QByteArray bytes = co_await downloading;
    if (!self)
        throw cacheClosed();

    // 3. Kept only once the bytes proved to be an image.
    QFuture<QImage> decoding = self->decodeInWorker(bytes, decodeSize, fit);
    const QImage image = co_await decoding;
    if (image.isNull())
        throw ImageLoadError(QStringLiteral("The answer from %1 is no image").arg(shownAddress(url)));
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

QCoro::Task<QByteArray> ImageCache::download(QPointer<ImageCache> self, QString key)
{
    QByteArray body;
    std::exception_ptr error;
    try {
        HttpClientOptions options = self->m_options.http;
        options.responseType = HttpResponseType::bytes;
        // The whole address is the client's base, so its path and query go out exactly
        // as given, percent escapes included.
        HttpClient client(key, options);
        HttpRequest request = HttpRequest::get(QString());
        request.responseType = HttpResponseType::bytes;
        const HttpResponse response = co_await client.send(std::move(request));
        body = response.body;
    } catch (...) {
        error = std::current_exception();
    }
    if (self)
        self->m_downloads.remove(key);
    if (error)
        std::rethrow_exception(error);
    co_return body;
}

QCoro::Task<int> ImageCache::database(QPointer<ImageCache> self)
{
    if (!self)
        throw cacheClosed();
    if (!self->m_database)
        self->m_database = shareTask(openIndex(self));
    QFuture<int> opening = *self->m_database;
    try {
        co_return co_await opening;
    } catch (...) {
        // A failed open is tried again by the next load.
        if (self)
            self->m_database.reset();
        throw;
    }
}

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
    if (answer.value(QStringLiteral("rows")).toList().isEmpty())
        co_return std::nullopt;
    // The file's name comes from the address, never from the index.
    co_return path;
}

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
    const QVariantMap remove = statement(id, QStringLiteral("DELETE FROM images WHERE url = ?"), {addressKey(url)});
    co_await channel.invoke(methodExecute, remove);
    QFuture<bool> removing = QtConcurrent::run([path] { return !QFile::exists(path) || QFile::remove(path); });
    const bool removed = co_await removing;
    if (!removed)
        throw ImageLoadError(QStringLiteral("Cannot remove the image cache file"));
}

QCoro::Task<> ImageCache::evict(QUrl url)
{
    const QString key = addressKey(url);
    const QList<MemoryKey> keys = m_memory.keys();
    for (const MemoryKey& memoryKey : keys) {
        if (memoryKey.url == key)
            m_memory.remove(memoryKey);
    }
    co_await forgetStored(QPointer<ImageCache>(this), url);
}

QFuture<QImage> ImageCache::decodeInWorker(QByteArray bytes, QSize decodeSize, DecodeFit fit) const
{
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
    m_memory.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
}

} // namespace kestrovin
