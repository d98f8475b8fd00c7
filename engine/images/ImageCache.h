#pragma once

#include "engine/http/CancelToken.h"
#include "engine/images/DecodeFit.h"
#include "engine/images/ImageCacheOptions.h"

#include <QCache>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QUrl>

#include <memory>
#include <optional>

namespace kestrovin {

class ImageDownloads;

// Decoded images by address, for network, file and asset images.
//
// Network images ("http", "https") are downloaded once and kept as files in the cache
// folder, named by a hash of the address and listed in an SQLite index reached over the
// host's SQLite channel; a later load, also by another cache over the same folder, reads
// the file instead. Files ("file") and assets ("asset:" + key) are read from disk. Every
// decode runs on a worker thread, at the decode size asked for, and the result is kept
// in a memory cache of bounded bytes, least recently used out first.
//
// Loads of one address share one download while it runs, and loads of one address and
// size share one decode. Downloads go through the queues of ImageDownloads, a few at a
// time to each server. A download runs only while someone waits for it: once every load
// that waits for an address has been called off through its token, the download leaves
// its queue, or stops when it runs, and a later load of the address starts afresh. A load
// without a token waits to the end. Bytes that do not decode fail the load and are not
// kept; a kept file that no longer decodes is dropped and downloaded again. Used on the
// UI thread.
class ImageCache : public QObject {
    Q_OBJECT
public:
    explicit ImageCache(ImageCacheOptions options, QObject* parent = nullptr);
    ~ImageCache() override;

    const QString& folder() const { return m_options.folder; }

    // The image at `url`, decoded to fit `decodeSize`, or to cover it (see decodedSize;
    // an empty size keeps the image's own). Throws HttpFailure for a failed download and
    // ImageLoadError for anything else. Cancelling `waiting` says the caller no longer
    // wants the image; the load may still answer, or fail as cancelled.
    QCoro::Task<QImage> load(QUrl url, QSize decodeSize = {}, DecodeFit fit = DecodeFit::within,
                             std::optional<CancelToken> waiting = std::nullopt);

    // Forgets `url`: its decoded images of every size, its file and its index row.
    QCoro::Task<> evict(QUrl url);

    // Pixel bytes held in memory now.
    qint64 memoryBytes() const { return m_memory.totalCost(); }

    // The name of the file a network address is kept in.
    static QString fileNameFor(const QUrl& url);

private:
    struct MemoryKey {
        QString url;
        QSize size;
        DecodeFit fit = DecodeFit::within;
        friend bool operator==(const MemoryKey& a, const MemoryKey& b)
        {
            return a.url == b.url && a.size == b.size && a.fit == b.fit;
        }
        friend size_t qHash(const MemoryKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.url, key.size.width(), key.size.height(), int(key.fit));
        }
    };

    // A shared load or download, and the number that tells it from a later one of the
    // same key (one that started after the earlier was called off).
    template <typename T>
    struct Pending {
        QFuture<T> future;
        quint64 id = 0;
    };

    // The loads that wait for one address, and the token that calls off its download.
    struct Demand {
        int waiters = 0;
        CancelToken cancel;
    };
    class Interest;

    static QCoro::Task<QImage> loadUncached(QPointer<ImageCache> self, QUrl url, MemoryKey key, CancelToken cancel,
                                            quint64 id);
    static QCoro::Task<QImage> loadNetwork(QPointer<ImageCache> self, QUrl url, QSize decodeSize, DecodeFit fit,
                                           CancelToken cancel);
    static QCoro::Task<QByteArray> download(QPointer<ImageCache> self, QString key, CancelToken cancel, quint64 id);
    void loseWaiter(const QString& key, bool calledOff);
    static QCoro::Task<int> openIndex(QPointer<ImageCache> self);

    // The index and the kept files. Each takes the cache as a guarded pointer, since the
    // cache may go while the host answers.
    static QCoro::Task<int> database(QPointer<ImageCache> self);
    static QCoro::Task<std::optional<QString>> storedFile(QPointer<ImageCache> self, QUrl url);
    static QCoro::Task<> store(QPointer<ImageCache> self, QUrl url, QByteArray bytes);
    static QCoro::Task<> forgetStored(QPointer<ImageCache> self, QUrl url);
    QFuture<QImage> decodeInWorker(QByteArray bytes, QSize decodeSize, DecodeFit fit) const;
    QFuture<QImage> decodeFileInWorker(QString path, QSize decodeSize, DecodeFit fit) const;
    void remember(const MemoryKey& key, const QImage& image);

    ImageCacheOptions m_options;
    QCache<MemoryKey, QImage> m_memory;
    std::shared_ptr<ImageDownloads> m_downloader;
    QHash<MemoryKey, Pending<QImage>> m_loads;
    QHash<QString, Pending<QByteArray>> m_downloads;
    QHash<QString, Demand> m_demand;
    quint64 m_nextPending = 1;
    QSet<QString> m_storing;
    std::optional<QFuture<int>> m_database;
};

} // namespace kestrovin
