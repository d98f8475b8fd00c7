#include "app/steam/local/SteamInstallationReader.h"

#include "app/core/AppLog.h"
#include "app/steam/local/AchievementSchema.h"
#include "engine/async/BackgroundWorker.h"
#include "app/steam/local/FileSystemError.h"
#include "app/steam/local/FormatError.h"
#include "app/steam/local/LocalSnapshotBuilder.h"
#include "app/steam/local/SteamAccount.h"
#include "app/steam/local/SteamFileAccess.h"
#include "app/steam/local/SteamLanguage.h"
#include "app/steam/local/SteamLibraries.h"
#include "app/steam/local/SteamPlaytimes.h"
#include "engine/async/Clock.h"

#include <QLocale>
#include <QPointer>

namespace kestrovin {

namespace {
constexpr qint64 installedGamesMemoMs = 60 * 1000;
}

SteamInstallationReader::SteamInstallationReader(QObject* parent)
    : QObject(parent)
{
}

std::optional<QString> SteamInstallationReader::resolveBaseDir()
{
    if (m_baseDirResolved)
        return m_baseDir;
    m_baseDirResolved = true;
    const QString home = qEnvironmentVariable("HOME");
    const QString suffix = QStringLiteral("Library/Application Support/Steam");
    const QString candidate = home.isEmpty() ? suffix : home + QLatin1Char('/') + suffix;
    if (steamFolderExists(candidate)) {
        m_baseDir = candidate;
    } else {
        logWarning(QStringLiteral("[steam] no Steam base dir (HOME=") + home + QStringLiteral(") — tried: ")
                   + candidate);
    }
    return m_baseDir;
}

std::optional<QString> SteamInstallationReader::locateStatsDir()
{
    const auto base = resolveBaseDir();
    if (!base)
        return std::nullopt;
    return *base + QStringLiteral("/appcache/stats");
}

std::optional<QString> SteamInstallationReader::readMostRecentSteamId()
{
    const auto base = resolveBaseDir();
    if (!base)
        return std::nullopt;
    try {
        return readMostRecentUser(readSteamFileText(*base + QStringLiteral("/config/loginusers.vdf")));
    } catch (const FileSystemError&) {
        return std::nullopt;
    }
}

QString SteamInstallationReader::currentSteamId(const QString& steamIdOverride)
{
    if (!steamIdOverride.isEmpty())
        return steamIdOverride;
    return readMostRecentSteamId().value_or(QString());
}

SteamIdSource SteamInstallationReader::currentSteamIdSource(const QString& steamIdOverride)
{
    return currentSteamId(steamIdOverride).isEmpty() ? SteamIdSource::none : SteamIdSource::autoDetected;
}

QCoro::Task<QList<InstalledGame>> SteamInstallationReader::loadInstalledGames()
{
    const auto base = resolveBaseDir();
    if (!base)
        co_return QList<InstalledGame>();
    std::optional<QDateTime> stamp;
    try {
        stamp = steamFileModified(*base + QStringLiteral("/steamapps/libraryfolders.vdf"));
    } catch (const FileSystemError&) {
    }
    if (m_installedGames && m_installedGamesAt && Clock::current().monotonicMs() - *m_installedGamesAt < installedGamesMemoMs
        && stamp == m_libraryFoldersStamp)
        co_return QList<InstalledGame>(*m_installedGames); // a copy: co_return of a member moves from it

    QPointer<SteamInstallationReader> self(this);
    std::exception_ptr failure;
    try {
        // The task is built outside the co_await expression: GCC 12 destroys temporaries
        // of such expressions twice.
        auto scan = runInBackgroundWorker([steamDir = *base] { return scanInstalledGames(steamDir, 0); });
        QList<InstalledGame> games = co_await std::move(scan);
        if (self) {
            m_installedGames = games;
            m_installedGamesAt = Clock::current().monotonicMs();
            m_libraryFoldersStamp = stamp;
        }
        co_return games;
    } catch (...) {
        failure = std::current_exception();
    }
    logWarning(QStringLiteral("[steam] installed-games scan failed"), failure);
    if (!self)
        co_return QList<InstalledGame>();
    co_return m_installedGames.value_or(QList<InstalledGame>());
}

QCoro::Task<QHash<qint64, qint64>> SteamInstallationReader::loadPlaytimes()
{
    const auto base = resolveBaseDir();
    const auto steamId = base ? readMostRecentSteamId() : std::nullopt;
    const auto accountId = steamId ? toAccountId(*steamId) : std::nullopt;
    if (!accountId)
        co_return QHash<qint64, qint64>();
    const QString path = *base + QStringLiteral("/userdata/%1/config/localconfig.vdf").arg(*accountId);

    QPointer<SteamInstallationReader> self(this);
    try {
        const auto stamp = steamFileModified(path);
        if (!stamp)
            co_return QHash<qint64, qint64>();
        if (m_playtimes && m_localConfigPath == path && m_localConfigStamp == stamp)
            co_return QHash<qint64, qint64>(*m_playtimes); // a copy: co_return of a member moves from it
        auto parse = runInBackgroundWorker([text = readSteamFileText(path)] { return parseLocalConfigPlaytimes(text); });
        QHash<qint64, qint64> playtimes = co_await std::move(parse);
        if (self) {
            m_playtimes = playtimes;
            m_localConfigPath = path;
            m_localConfigStamp = stamp;
        }
        co_return playtimes;
    } catch (const FileSystemError&) {
        co_return QHash<qint64, qint64>();
    } catch (const FormatError& error) {
        logWarning(QStringLiteral("[steam] localconfig.vdf is not parseable (mid-write?): ") + error.message());
        co_return QHash<qint64, qint64>();
    }
}

QCoro::Task<std::optional<qint64>> SteamInstallationReader::loadPlaytimeFor(qint64 appId)
{
    auto load = loadPlaytimes();
    const QHash<qint64, qint64> playtimes = co_await std::move(load);
    const auto found = playtimes.constFind(appId);
    if (found == playtimes.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QString SteamInstallationReader::resolveSteamLanguage()
{
    if (!m_steamLanguage)
        m_steamLanguage = detectSteamLanguage();
    return *m_steamLanguage;
}

QString SteamInstallationReader::detectSteamLanguage()
{
    if (const auto base = resolveBaseDir()) {
        try {
            if (auto language = readRegistryLanguage(readSteamFileText(*base + QStringLiteral("/registry.vdf"))))
                return *language;
        } catch (const FileSystemError&) {
        }
    }
    return steamLanguageForLocale(QLocale::system().name());
}

QCoro::Task<std::optional<QString>> SteamInstallationReader::findLibraryCacheFile(qint64 appId, QString fileName)
{
    if (!isPlainFileName(fileName))
        co_return std::nullopt;
    const auto base = resolveBaseDir();
    if (!base)
        co_return std::nullopt;
    const QString path = *base + QStringLiteral("/appcache/librarycache/%1/").arg(appId) + fileName;
    try {
        if (steamFileModified(path))
            co_return path;
    } catch (const FileSystemError&) {
    }
    co_return std::nullopt;
}

std::optional<QList<SchemaAchievement>> SteamInstallationReader::readLocalSchema(qint64 appId)
{
    const auto stats = locateStatsDir();
    if (!stats)
        return std::nullopt;
    try {
        const QByteArray bytes = readSteamFileBytes(*stats + QStringLiteral("/UserGameStatsSchema_%1.bin").arg(appId));
        return parseAchievementSchema(bytes, resolveSteamLanguage());
    } catch (const FileSystemError&) {
        return std::nullopt;
    } catch (const FormatError& error) {
        logWarning(QStringLiteral("[steam] local schema for %1 is not parseable (mid-write?): ").arg(appId)
                   + error.message());
        return std::nullopt;
    }
}

QCoro::Task<LocalSteamSnapshot> SteamInstallationReader::loadLocalSnapshot()
{
    const auto base = resolveBaseDir();
    if (!base)
        co_return LocalSteamSnapshot();
    auto build = runInBackgroundWorker([steamDir = *base] { return buildLocalSnapshot(steamDir, 0); });
    LocalSteamSnapshot snapshot = co_await std::move(build);
    co_return snapshot;
}

} // namespace kestrovin
