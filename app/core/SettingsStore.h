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
    // Makes the record current at once and queues its write behind earlier saves. When
    // the write fails and no newer change was made, the record falls back to the last
    // one written; the future then fails with the write's error.
    QFuture<void> saveSettings(AppSettings settings);
    // One write through "settings.json.tmp". Throws StorageError. (Virtual so that tests
    // can fail chosen writes.)
    virtual QCoro::Task<> writeSettingsFile(AppSettings settings);

private:
    QCoro::Task<> saveInTurn(AppSettings settings);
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
