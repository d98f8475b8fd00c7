#pragma once

#include "app/core/AppSettings.h"
#include "engine/async/KeyedSerialChain.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace kestrovin {

// Owns "settings.json" and the current settings record. Saves change the record at
// once and write one after the other, in the order they were made.
class SettingsStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const AppSettings& current() const { return m_current; }
    // The record that last reached the file (the loaded one until a save succeeds).
    const AppSettings& lastWritten() const { return m_lastWritten; }

    // The application-support folder, looked up and created at first need, then kept.
    // Throws StorageError.
    QCoro::Task<QString> settingsDirectory();
    static QString settingsFile(const QString& folder);

    // Reads the file into the current record. An unreadable or malformed file gives the
    // defaults, except for the crash-report consent, read on its own: its stored value
    // (absent: the default) when that reads, else off. A file larger than
    // `settingsFileSizeLimit` is not read at all. A load leaves the file as it is; the
    // first save moves a file that could not be used aside, as "settings.json.bad",
    // before writing (see saveSettings). Only an unusable folder fails.
    QCoro::Task<AppSettings> loadSettings();
    // The fields one save changes.
    enum class Fields {
        all,
        // Every field but the window's placement: what the settings holder changes.
        preferences,
        // `windowBounds` and `windowMaximized`: what window placement changes.
        windowPlacement,
    };

    // Makes the given fields of `settings` current at once and queues their write behind
    // earlier saves. The write puts them over the record last written, so it never carries
    // another save's change that has not reached the file: a change whose own write fails
    // and is taken back reaches the file through no other save. When the write fails and
    // those fields were not changed since, they fall back to the ones last written; the
    // future then fails with the write's error.
    //
    // A file that was loaded but could not be used is never written over unread: the
    // first save renames it to "settings.json.bad" (which reads nothing and copies
    // nothing). When even that fails, the store keeps the session's settings in memory
    // only: every save from then on ends without writing, the change stays in force in
    // `current`, and the file keeps its bytes. Both are logged once, as warnings.
    QFuture<void> saveSettings(AppSettings settings, Fields fields = Fields::all);
    // Ends when every save queued so far has ended, however it ended.
    QFuture<void> whenSavesEnded();
    // True once a file that could not be used could not be moved aside either: saves
    // then change `current` alone, for the rest of the run.
    bool isInMemoryOnly() const { return m_inMemoryOnly; }
    // One write through "settings.json.tmp". Throws StorageError. (Virtual so that tests
    // can fail chosen writes.)
    virtual QCoro::Task<> writeSettingsFile(AppSettings settings);

    // Far above what the file ever holds (a few thousand game ids weigh under 100 KB), so
    // that a larger one is damaged: it is moved aside without being read.
    static constexpr qint64 settingsFileSizeLimit = 4 * 1024 * 1024;

private:
    QCoro::Task<> saveInTurn(AppSettings settings, Fields fields);
    QCoro::Task<> keepUnusedFile();

    std::optional<QString> m_directory;
    AppSettings m_current;
    // What the file holds as far as we know: the record loaded, then each one written.
    AppSettings m_lastWritten;
    KeyedSerialChain<int> m_saveChain;
    // Why the file that was loaded could not be used, until it has been moved aside.
    std::optional<QString> m_unusedFile;
    bool m_inMemoryOnly = false;
};

// The store of the service registry; none when no SettingsStore is registered.
std::shared_ptr<SettingsStore> registeredSettingsStore();

} // namespace kestrovin
