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
#include <QPointer>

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
// when it cannot be read, which is noted so the next save keeps the bad file.
struct SettingsRead {
    AppSettings settings;
    bool unreadable = false;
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
    // hold the read for good, so it counts as a file that cannot be read.
    const RegularFileRead file = readRegularFile(path);
    if (file.outcome == RegularFileRead::Outcome::missing)
        return read;
    std::optional<QByteArray> bytes;
    try {
        if (!file.wasRead())
            throw JsonFormatError(QStringLiteral("cannot read settings.json: ") + file.reason);
        bytes = file.bytes;
        read.settings = settingsFromJson(json::parseObject(*bytes));
    } catch (const std::exception&) {
        read.settings = AppSettings();
        read.settings.crashReportsEnabled = crashReportsConsentOf(bytes);
        read.unreadable = true;
    }
    return read;
}

std::optional<QByteArray> readWholeFile(const QString& path)
{
    RegularFileRead file = readRegularFile(path);
    if (!file.wasRead())
        return std::nullopt;
    return std::move(file.bytes);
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
        self->m_badFileToKeep = read.unreadable;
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
    QPointer<SettingsStore> self(this);
    const QString folder = co_await settingsDirectory();
    if (self && self->m_badFileToKeep) {
        self->m_badFileToKeep = false;
        co_await keepBadFile(folder);
    }
    const QByteArray bytes = settingsToJson(settings).toCompactJson();
    co_await writeFileAtomicallyInBackground(settingsFile(folder), bytes);
}

QCoro::Task<> SettingsStore::keepBadFile(QString folder)
{
    auto reading = runInBackgroundWorker([path = settingsFile(folder)] { return readWholeFile(path); });
    const std::optional<QByteArray> kept = co_await std::move(reading);
    if (!kept)
        co_return; // gone meanwhile: nothing left to keep
    const QByteArray bytes = *kept;
    const QString badPath = settingsFile(folder) + QStringLiteral(".bad");
    try {
        co_await writeFileAtomicallyInBackground(badPath, bytes);
        logWarning(QStringLiteral("[settings] settings.json could not be read; kept it as settings.json.bad"));
    } catch (const std::exception&) {
        logWarning(QStringLiteral("[settings] settings.json could not be read, nor kept as settings.json.bad"),
                   std::current_exception());
    }
}

std::shared_ptr<SettingsStore> registeredSettingsStore()
{
    if (!serviceLocator().isRegistered<SettingsStore>())
        return nullptr;
    return serviceLocator().get<SettingsStore>();
}

} // namespace kestrovin
