#include "app/core/SettingsStore.h"

#include "app/core/AppLog.h"
#include "app/core/ApplicationSupportFolder.h"
#include "app/core/AtomicFileWrite.h"
#include "app/core/JsonRead.h"
#include "app/core/ServiceLocator.h"
#include "engine/async/BackgroundWorker.h"
#include "engine/async/SharedFuture.h"
#include "engine/platform/RegularFileRead.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kestrovin {

namespace {

constexpr int saveKey = 0; // one chain for the whole store

// `into` with the given fields taken from `from`.
AppSettings withFieldsOf(AppSettings into, const AppSettings& from, SettingsStore::Fields fields)
{
    if (fields != SettingsStore::Fields::windowPlacement) {
        into.hideGuaranteed = from.hideGuaranteed;
        into.libraryFilter = from.libraryFilter;
        into.themeMode = from.themeMode;
        into.lastOpenedAppId = from.lastOpenedAppId;
        into.requestedAppIds = from.requestedAppIds;
        into.reportedAppIds = from.reportedAppIds;
        into.crashReportsEnabled = from.crashReportsEnabled;
    }
    if (fields != SettingsStore::Fields::preferences) {
        into.windowBounds = from.windowBounds;
        into.windowMaximized = from.windowMaximized;
    }
    return into;
}

// Whether `settings` and `other` agree on the given fields.
bool sameFieldsIn(const AppSettings& settings, const AppSettings& other, SettingsStore::Fields fields)
{
    return withFieldsOf(settings, other, fields) == settings;
}

// What the worker makes of "settings.json": the defaults when it is missing, and also
// when it cannot be used, which is noted so that the next save keeps the file first.
struct SettingsRead {
    AppSettings settings;
    // Why the file could not be used, when there is one.
    std::optional<QString> unusable;
};

// The crash-report consent of a file that failed as a whole. It is read on its own, so
// that a fault in another field never turns reports on against the user's word: a
// stored true or false stands, an absent one is the usual default, and a file whose
// consent cannot be read at all counts as no consent until the user gives it again.
bool crashReportsConsentOf(const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return false;
    try {
        return json::optionalBool(json::parseObject(*bytes), QStringLiteral("crashReportsEnabled")).value_or(true);
    } catch (const std::exception&) {
        return false;
    }
}

SettingsRead readSettingsFile(const QString& path)
{
    SettingsRead read;
    // Only a regular file is read: a named pipe, a device or a folder in its place could
    // hold the read for good, so it counts as a file that cannot be read. So does one
    // larger than any real settings file, which is not read at all.
    const RegularFileRead file = readRegularFile(path, SettingsStore::settingsFileSizeLimit);
    if (file.outcome == RegularFileRead::Outcome::missing)
        return read;
    std::optional<QByteArray> bytes;
    try {
        if (!file.wasRead())
            throw JsonFormatError(file.reason);
        bytes = file.bytes;
        read.settings = settingsFromJson(json::parseObject(*bytes));
    } catch (const std::exception& error) {
        read.settings = AppSettings();
        read.settings.crashReportsEnabled = crashReportsConsentOf(bytes);
        read.unusable = QString::fromUtf8(error.what());
    }
    return read;
}

enum class SetAsideOutcome { moved, gone, failed };

struct SetAside {
    SetAsideOutcome outcome;
    QString reason; // in the system's words, when it failed
};

// Renames the file to `aside`, over whatever was there. Nothing is read or copied, so a
// file of any size, or one this user may not read, is kept whole.
SetAside setFileAside(const QString& path, const QString& aside)
{
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0)
        return {SetAsideOutcome::moved, {}};
    const int error = errno;
    return {error == ENOENT ? SetAsideOutcome::gone : SetAsideOutcome::failed,
            QString::fromLocal8Bit(std::strerror(error))};
}

} // namespace

QCoro::Task<QString> SettingsStore::settingsDirectory()
{
    // A copy: QCoro's co_return moves from a non-const lvalue.
    if (m_directory)
        co_return QString(*m_directory);
    QPointer<SettingsStore> self(this);
    const QString folder = co_await applicationSupportFolder();
    if (self)
        self->m_directory = folder;
    co_return folder;
}

QString SettingsStore::settingsFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("settings.json"));
}

QCoro::Task<AppSettings> SettingsStore::loadSettings()
{
    QPointer<SettingsStore> self(this);
    const QString path = settingsFile(co_await settingsDirectory());
    // The file is read and parsed in a worker, off the UI thread.
    auto reading = runInBackgroundWorker([path] { return readSettingsFile(path); });
    const SettingsRead read = co_await std::move(reading);
    if (self) {
        self->m_current = read.settings;
        self->m_lastWritten = read.settings;
        self->m_unusedFile = read.unusable;
    }
    co_return read.settings;
}

QFuture<void> SettingsStore::saveSettings(AppSettings settings, Fields fields)
{
    m_current = withFieldsOf(m_current, settings, fields);
    QPointer<SettingsStore> self(this);
    // The chain keeps the job (and so its captures) until its turn has ended.
    return m_saveChain.run(saveKey, [self, settings, fields]() -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await self->saveInTurn(settings, fields);
    });
}

QFuture<void> SettingsStore::whenSavesEnded()
{
    if (!m_saveChain.isBusy(saveKey))
        return readyFuture();
    // A turn of its own, after every save queued so far.
    return m_saveChain.run(saveKey, []() -> QCoro::Task<> { co_return; });
}

QCoro::Task<> SettingsStore::saveInTurn(AppSettings settings, Fields fields)
{
    QPointer<SettingsStore> self(this);
    // A file that could not be used is kept before anything is written in its place.
    if (m_unusedFile) {
        co_await keepUnusedFile();
        if (!self)
            co_return;
    }
    // The change is in force in `current`; the file keeps its bytes.
    if (m_inMemoryOnly)
        co_return;
    // Made when the turn comes, over what the file holds by then: the other fields are
    // the ones confirmed, not those of a change still in flight or already taken back.
    const AppSettings record = withFieldsOf(m_lastWritten, settings, fields);
    try {
        co_await writeSettingsFile(record);
    } catch (...) {
        // Roll back only fields nobody has changed since, and only to values that really
        // reached the file.
        if (self && sameFieldsIn(self->m_current, settings, fields))
            self->m_current = withFieldsOf(self->m_current, self->m_lastWritten, fields);
        throw;
    }
    if (self)
        self->m_lastWritten = record;
}

QCoro::Task<> SettingsStore::writeSettingsFile(AppSettings settings)
{
    const QString folder = co_await settingsDirectory();
    const QByteArray bytes = settingsToJson(settings).toCompactJson();
    co_await writeFileAtomicallyInBackground(settingsFile(folder), bytes);
}

QCoro::Task<> SettingsStore::keepUnusedFile()
{
    QPointer<SettingsStore> self(this);
    const QString path = settingsFile(co_await settingsDirectory());
    if (!self)
        co_return;
    const QString why = std::exchange(self->m_unusedFile, std::nullopt).value_or(QString());
    auto moving = runInBackgroundWorker([path] { return setFileAside(path, path + QStringLiteral(".bad")); });
    const SetAside setAside = co_await std::move(moving);
    switch (setAside.outcome) {
    case SetAsideOutcome::moved:
        logWarning(QStringLiteral("[settings] settings.json could not be read (%1); moved it aside as settings.json.bad")
                       .arg(why));
        break;
    case SetAsideOutcome::gone:
        break; // gone meanwhile: nothing left to keep, nothing to write over
    case SetAsideOutcome::failed:
        if (self)
            self->m_inMemoryOnly = true;
        logWarning(QStringLiteral("[settings] settings.json could not be read (%1) nor moved aside (%2); this "
                                  "session's settings are kept in memory only and nothing is written over it")
                       .arg(why, setAside.reason));
        break;
    }
}

std::shared_ptr<SettingsStore> registeredSettingsStore()
{
    if (!serviceLocator().isRegistered<SettingsStore>())
        return nullptr;
    return serviceLocator().get<SettingsStore>();
}

} // namespace kestrovin
