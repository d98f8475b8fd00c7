#pragma once

#include "engine/platform/FolderWatch.h"

class QSocketNotifier;

namespace kestrovin {

// inotify on one folder, and on each folder above it for its going, read on the event
// loop through a socket notifier.
class FolderWatchLinux final : public FolderWatch {
    Q_OBJECT
public:
    // Throws std::system_error when the folder cannot be watched.
    explicit FolderWatchLinux(const QString& folder, QObject* parent = nullptr);
    ~FolderWatchLinux() override;

private:
    void watchTheWayUp();
    void readEvents();
    // Answers false when the watch has ended or a slot deleted it.
    bool handleEvent(int watch, quint32 mask, const char* name, quint32 nameLength);
    void close();

    int m_fd = -1;
    // The watch descriptor of the folder itself; every other one is of a folder above.
    int m_folderWatch = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace kestrovin
