#pragma once

#include "engine/platform/FolderWatch.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <memory>

namespace kestrovin {

// FSEvents on one folder, with file-level events. The stream runs on a private
// dispatch queue; its batches are handed to the watch's own thread. Built on macOS only.
class FolderWatchMac final : public FolderWatch {
    Q_OBJECT
public:
    // Throws std::system_error when the folder cannot be watched.
    explicit FolderWatchMac(const QString& folder, QObject* parent = nullptr);
    ~FolderWatchMac() override;

    struct RawEvent {
        QByteArray path;
        quint32 flags = 0;
    };
    struct Bridge;

    // Called on the watch's thread with each batch the stream delivered.
    void handleEvents(const QList<RawEvent>& events);

private:
    void stopStream();

    std::shared_ptr<Bridge> m_bridge;
    QByteArray m_realFolder;
    // The names of the folder's entries as last seen. An event's flags sum up what
    // happened to its path over a while, so a write soon after a creation still says
    // "created"; whether the entry was known tells the two apart.
    QSet<QByteArray> m_entries;
    void* m_stream = nullptr; // FSEventStreamRef
    void* m_queue = nullptr;  // dispatch_queue_t
};

} // namespace kestrovin
