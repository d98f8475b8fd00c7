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
// in its sub-folders), for as long as the folder is the one at its path: the watch ends
// when the folder, or a folder above it, is moved away or deleted. Signals come on the
// thread the watch lives on, from its event loop, never from inside open(); a slot may
// delete the watch.
class FolderWatch : public QObject {
    Q_OBJECT
public:
    // Why a watch ended.
    enum class EndCause {
        // The folder, or a folder above it, was moved away or deleted: its path leads
        // to another folder now, or to none.
        folderGone,
        // The watch itself stopped (its file system was unmounted, the system dropped
        // it, its events could not be read); the folder may still be there.
        watchBroken,
    };

    ~FolderWatch() override;

    const QString& folder() const { return m_folder; }
    bool hasEnded() const { return m_ended; }
    // Once ended: whether it ended because the folder went from its path.
    bool folderWentAway() const { return m_ended && m_endCause == EndCause::folderGone; }

    // The platform's watch: inotify on Linux, FSEvents on macOS. Throws
    // std::system_error when the folder is missing, is not a folder or cannot be watched.
    static std::unique_ptr<FolderWatch> open(const QString& folder);

signals:
    void changed(const kestrovin::FolderWatchEvent& event);
    // Changes may have been lost (the system's event queue overflowed, for one). The
    // watch goes on unless ended() follows.
    void failed(const QString& message);
    // No events will come any more: the folder, or a folder above it, was removed or
    // moved away, or the watch broke (folderWentAway() tells which). Emitted once.
    void ended();

protected:
    explicit FolderWatch(QString folder, QObject* parent = nullptr);

    // For implementations. Each answers false when a slot deleted the watch, after
    // which the caller must not touch its members.
    bool reportChange(FolderWatchEvent::Kind kind, const QString& name);
    bool reportFailure(const QString& message);
    // Marks the watch ended and emits ended() unless it had ended already.
    bool reportEnd(EndCause cause);

private:
    QString m_folder;
    bool m_ended = false;
    EndCause m_endCause = EndCause::watchBroken;
};

} // namespace kestrovin
