#pragma once

#include "app/content/CachedBlob.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace kestrovin {

// The on-disk store of downloaded content documents: "<key>.bin" holds the bytes and
// "<key>.etag" the server's validator, in "content_cache" inside the
// application-support folder. Keys are "index" and the decimal app ids.
//
// Each file is replaced whole (a temporary file renamed over it), so a crash or a full
// disk mid-write leaves the old file, never a short one. There is no per-key queue: the
// content source never has two loads of one key in flight.
// File work runs on the thread pool so a slow disk never stalls the UI thread.
// Copies share one resolved folder; an operation in flight keeps it alive.
class ContentCache {
public:
    ContentCache();

    // The folder, resolved from the host's standard folders and created on first use,
    // then kept. Throws StorageError when the host cannot name the folder or it cannot be created.
    QCoro::Task<QString> contentCacheDirectory() const;

    // None when nothing is stored; a failure is logged and read as a miss.
    QCoro::Task<std::optional<CachedBlob>> readContentCache(QString key) const;
    // Replaces the entry. Without an etag the old validator is removed, so it never pairs
    // with new bytes. Throws StorageError (ContentCacheError for a file of the cache) on failure.
    QCoro::Task<> writeContentCache(QString key, QByteArray bytes, std::optional<QString> etag) const;
    // Removes both files; a failure is logged, never thrown.
    QCoro::Task<> deleteContentCache(QString key) const;

    static QString blobFile(const QString& directory, const QString& key);
    static QString etagFile(const QString& directory, const QString& key);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace kestrovin
