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
    // defaults (and is kept as "settings.json.bad" before the first save replaces it),
    // except for the crash-report consent, read on its own: its stored value (absent: the
    // default) when that reads, else off. Only an unusable folder fails.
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
    QFuture<void> saveSettings(AppSettings settings, Fields fields = Fields::all);
    // Ends when every save queued so far has ended, however it ended.
    QFuture<void> whenSavesEnded();
    // One write through "settings.json.tmp". Throws StorageError. (Virtual so that tests
    // can fail chosen writes.)
    virtual QCoro::Task<> writeSettingsFile(AppSettings settings);

private:
    QCoro::Task<> saveInTurn(AppSettings settings, Fields fields);
    QCoro::Task<> keepBadFile(QString folder);

    std::optional<QString> m_directory;
    AppSettings m_current;
    // What the file holds as far as we know: the record loaded, then each one written.
    AppSettings m_lastWritten;
    KeyedSerialChain<int> m_saveChain;
    bool m_badFileToKeep = false;
};

// The store of the service registry; none when no SettingsStore is registered.
std::shared_ptr<SettingsStore> registeredSettingsStore();

} // namespace kestrovin
