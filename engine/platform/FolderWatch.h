#pragma once

#include "engine/platform/FolderWatchEvent.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kestrovin {

class FolderWatch;

// Opens a watch of one folder; throws when the folder cannot be watched.
using FolderWatchOpener = std::function<std::unique_ptr<FolderWatch>(const QString& folder)>;

// Reports, with their names, the entries that change directly inside one folder (not
// in its sub-folders). Signals come on the thread the watch lives on, from its event
// loop, never from inside open(); a slot may delete the watch.
class FolderWatch : public QObject {
    Q_OBJECT
public:
    ~FolderWatch() override;

    const QString& folder() const { return m_folder; }
    bool hasEnded() const { return m_ended; }

    // The platform's watch: inotify on Linux, FSEvents on macOS. Throws
    // std::system_error when the folder is missing, is not a folder or cannot be watched.
    static std::unique_ptr<FolderWatch> open(const QString& folder);

signals:
    void changed(const kestrovin::FolderWatchEvent& event);
    // Changes may have been lost (the system's event queue overflowed, for one). The
    // watch goes on unless ended() follows.
    void failed(const QString& message);
    // No events will come any more: the folder was removed or moved away, or the watch
    // broke. Emitted once.
    void ended();

protected:
    explicit FolderWatch(QString folder, QObject* parent = nullptr);

    // For implementations. Each answers false when a slot deleted the watch, after
    // which the caller must not touch its members.
    bool reportChange(FolderWatchEvent::Kind kind, const QString& name);
    bool reportFailure(const QString& message);
    // Marks the watch ended and emits ended() unless it had ended already.
    bool reportEnd();

private:
    QString m_folder;
    bool m_ended = false;
};

} // namespace kestrovin
