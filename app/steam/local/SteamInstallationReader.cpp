/*
 * Reads what the app needs from the Steam client's folder, keeping memos on the object and doing
 * the file work in background workers. The base folder is looked for once, either by
 * loadInstallationFacts in a worker or by the first resolveBaseDir on the calling thread, and most
 * methods build their paths from it. Installed games and playtimes are memoised by the
 * modification time of their source file, so a worker parses again only when that stamp changes
 * (or, for games, when the memo is 60 s old). After each await a QPointer checks whether the
 * object still exists.
 */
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

// At 60 s, the installed games are scanned again even when the stamp of libraryfolders.vdf is
// unchanged.
constexpr qint64 installedGamesMemoMs = 60 * 1000;

QString baseDirCandidate(const QString& home)
{
    const QString suffix = QStringLiteral("Library/Application Support/Steam");
    // An empty HOME leaves a relative path, which stat resolves against the current working
    // directory.
    return home.isEmpty() ? suffix : home + QLatin1Char('/') + suffix;
}

// The one look for the Steam folder. A test that fails (a loop of links, a parent folder
// that cannot be searched, an I/O error) is kept as its reason: the program then goes on
// as without a Steam folder instead of failing whoever asked first.
struct BaseDirLook {
    std::optional<QString> baseDir;
    std::optional<QString> failure;
};

BaseDirLook lookForBaseDir(const QString& home)
{
    const QString candidate = baseDirCandidate(home);
    try {
        // Only FileSystemError becomes a failure reason; a folder that is simply absent gives
        // neither value.
        if (steamFolderExists(candidate))
            return {candidate, std::nullopt};
    } catch (const FileSystemError& error) {
        return {std::nullopt, error.reason()};
    }
    return {};
}

void warnNoBaseDir(const QString& home, const BaseDirLook& look)
{
    // A failed test and an absent folder get different warnings, and both name the candidate path.
    if (look.failure) {
        logWarning(QStringLiteral("[steam] the Steam folder ") + baseDirCandidate(home)
                   + QStringLiteral(" could not be checked (") + *look.failure
                   + QStringLiteral(") — going on without a Steam folder"));
        return;
    }
    logWarning(QStringLiteral("[steam] no Steam base dir (HOME=") + home + QStringLiteral(") — tried: ")
               + baseDirCandidate(home));
}

std::optional<QString> mostRecentSteamIdIn(const QString& baseDir)
{
    try {
        // A missing, unreadable or non-UTF-8 file arrives as FileSystemError and gives none.
        return readMostRecentUser(readSteamFileText(baseDir + QStringLiteral("/config/loginusers.vdf")));
    } catch (const FileSystemError&) {
        return std::nullopt;
    }
}

QString steamLanguageIn(const std::optional<QString>& baseDir)
{
    if (baseDir) {
        try {
            // A file that cannot be read, or one that names no language, falls back to the system
            // locale.
            if (auto language = readRegistryLanguage(readSteamFileText(*baseDir + QStringLiteral("/registry.vdf"))))
                return *language;
        } catch (const FileSystemError&) {
        }
    }
    return steamLanguageForLocale(QLocale::system().name());
}

// What loadInstallationFacts reads in its worker.
struct InstallationFacts {
    BaseDirLook baseDir;
    std::optional<QString> mostRecentSteamId;
    QString steamLanguage;
};

InstallationFacts readInstallationFacts(const QString& home)
{
    InstallationFacts facts;
    facts.baseDir = lookForBaseDir(home);
    // Without a base folder no account is read, but the language still comes from the locale.
    if (facts.baseDir.baseDir)
        facts.mostRecentSteamId = mostRecentSteamIdIn(*facts.baseDir.baseDir);
    facts.steamLanguage = steamLanguageIn(facts.baseDir.baseDir);
    return facts;
}

// One look at the installed games: the stamp of "libraryfolders.vdf", and the games
// unless the memo still holds for that stamp.
struct InstalledGamesRead {
    std::optional<QDateTime> stamp;
    std::optional<QList<InstalledGame>> games;
};

InstalledGamesRead readInstalledGames(const QString& steamDir, bool memoFresh, const std::optional<QDateTime>& memoStamp)
{
    InstalledGamesRead read;
    try {
        read.stamp = steamFileModified(steamDir + QStringLiteral("/steamapps/libraryfolders.vdf"));
    } catch (const FileSystemError&) {
    }
    // The scan runs again when the memo has expired or the stamp differs. Two nones, meaning the
    // file was missing then and now, count as unchanged.
    if (!memoFresh || read.stamp != memoStamp)
        read.games = scanInstalledGames(steamDir, 0);
    return read;
}

// One look at the playtimes of the most recent account: the file and its stamp, and the
// playtimes unless the memo still holds for that file and stamp. No file: no path.
struct PlaytimesRead {
    QString path;
    std::optional<QDateTime> stamp;
    std::optional<QHash<qint64, qint64>> playtimes;
};

PlaytimesRead readPlaytimes(const QString& steamDir, const QString& memoPath, const std::optional<QDateTime>& memoStamp)
{
    PlaytimesRead read;
    const auto steamId = mostRecentSteamIdIn(steamDir);
    const auto accountId = steamId ? toAccountId(*steamId) : std::nullopt;
    // No account, or an id that does not convert, leaves the path empty, so the caller answers an
    // empty map.
    if (!accountId)
        return read;
    const QString path = steamDir + QStringLiteral("/userdata/%1/config/localconfig.vdf").arg(*accountId);
    // A failed stamp test throws out of the worker and is caught in loadPlaytimes.
    read.stamp = steamFileModified(path);
    if (!read.stamp)
        return read;
    read.path = path;
    // With the same path and stamp, playtimes stay none and the caller reuses its memo. A parse
    // error throws FormatError to loadPlaytimes.
    if (path != memoPath || read.stamp != memoStamp)
        read.playtimes = parseLocalConfigPlaytimes(readSteamFileText(path));
    return read;
}

} // namespace

SteamInstallationReader::SteamInstallationReader(QObject* parent)
    : QObject(parent)
{
}

QCoro::Task<> SteamInstallationReader::loadInstallationFacts()
{
    const QString home = qEnvironmentVariable("HOME");
    // The coroutine may resume after the reader is destroyed; self is null then, and no member is
    // touched.
    QPointer<SteamInstallationReader> self(this);
    std::exception_ptr failure;
    try {
        auto reading = runInBackgroundWorker([home] { return readInstallationFacts(home); });
        const InstallationFacts facts = co_await std::move(reading);
        if (!self)
            co_return;
        // If resolveBaseDir already ran on the calling thread, its answer and its warning are
        // kept.
        if (!m_baseDirResolved) {
            m_baseDirResolved = true;
            m_baseDir = facts.baseDir.baseDir;
            if (!m_baseDir)
                warnNoBaseDir(home, facts.baseDir);
        }
        // This assignment always engages the outer optional, even when no account was found, so
        // currentSteamId stops reading the file.
        m_mostRecentSteamId = facts.mostRecentSteamId;
        // A language that is already resolved is not replaced.
        if (!m_steamLanguage)
            m_steamLanguage = facts.steamLanguage;
        co_return;
    } catch (...) {
        // Any exception, including one from the worker, is only logged, and the memos stay unset.
        failure = std::current_exception();
    }
    // The calling thread reads them when first asked, as without this step.
    logWarning(QStringLiteral("[steam] the installation could not be looked at in the background"), failure);
}

std::optional<QString> SteamInstallationReader::resolveBaseDir()
{
    // Resolved once per object, even when nothing was found, so a Steam folder created later is
    // not noticed.
    if (m_baseDirResolved)
        return m_baseDir;
    m_baseDirResolved = true;
    const QString home = qEnvironmentVariable("HOME");
    const BaseDirLook look = lookForBaseDir(home);
    m_baseDir = look.baseDir;
    if (!m_baseDir)
        warnNoBaseDir(home, look);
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
    return mostRecentSteamIdIn(*base);
}

QString SteamInstallationReader::currentSteamId(const QString& steamIdOverride)
{
    if (!steamIdOverride.isEmpty())
        return steamIdOverride;
    // Once loaded, an empty inner value answers the empty text without reading loginusers.vdf
    // again.
    if (m_mostRecentSteamId)
        return m_mostRecentSteamId->value_or(QString());
    // Before loadInstallationFacts has run, the file is read on this thread on each call.
    return readMostRecentSteamId().value_or(QString());
}

SteamIdSource SteamInstallationReader::currentSteamIdSource(const QString& steamIdOverride)
{
    // An override counts as autoDetected too, since only emptiness is tested.
    return currentSteamId(steamIdOverride).isEmpty() ? SteamIdSource::none : SteamIdSource::autoDetected;
}

QCoro::Task<QList<InstalledGame>> SteamInstallationReader::loadInstalledGames()
{
    const auto base = resolveBaseDir();
    if (!base)
        co_return QList<InstalledGame>();
    // The memo is fresh only when both the games and their time exist and are younger than 60 s on
    // the engine clock.
    const bool memoFresh = m_installedGames && m_installedGamesAt
                           && Clock::current().monotonicMs() - *m_installedGamesAt < installedGamesMemoMs;
    const std::optional<QDateTime> memoStamp = m_libraryFoldersStamp;

    QPointer<SteamInstallationReader> self(this);
    std::exception_ptr failure;
    try {
        // The task is built outside the co_await expression: GCC 12 destroys temporaries
        // of such expressions twice. The stamp is looked at in the worker too.
        auto scan = runInBackgroundWorker(
            [steamDir = *base, memoFresh, memoStamp] { return readInstalledGames(steamDir, memoFresh, memoStamp); });
        InstalledGamesRead read = co_await std::move(scan);
        // No games were read because the memo still holds, so the memo is answered; if the object
        // is gone meanwhile, the answer is an empty list.
        if (!read.games) {
            if (self && m_installedGames)
                co_return QList<InstalledGame>(*m_installedGames); // a copy: co_return of a member moves from it
            co_return QList<InstalledGame>();
        }
        if (self) {
            // The memo is refreshed only while the object lives; the result is returned either
            // way.
            m_installedGames = *read.games;
            m_installedGamesAt = Clock::current().monotonicMs();
            m_libraryFoldersStamp = read.stamp;
        }
        co_return std::move(*read.games);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed scan is logged and answered with the last memo, if there is one.
    logWarning(QStringLiteral("[steam] installed-games scan failed"), failure);
    if (!self)
        co_return QList<InstalledGame>();
    co_return m_installedGames.value_or(QList<InstalledGame>());
}

QCoro::Task<QHash<qint64, qint64>> SteamInstallationReader::loadPlaytimes()
{
    const auto base = resolveBaseDir();
    if (!base)
        co_return QHash<qint64, qint64>();
    // Without a memo both stay empty, and an empty path never equals a real one, so the worker
    // parses.
    const QString memoPath = m_playtimes ? m_localConfigPath : QString();
    const std::optional<QDateTime> memoStamp = m_playtimes ? m_localConfigStamp : std::nullopt;

    QPointer<SteamInstallationReader> self(this);
    try {
        // The account, the file's stamp and the file itself are all read in the worker.
        auto reading = runInBackgroundWorker(
            [steamDir = *base, memoPath, memoStamp] { return readPlaytimes(steamDir, memoPath, memoStamp); });
        PlaytimesRead read = co_await std::move(reading);
        // No account or no localconfig.vdf gives an empty map, and the memo is left as it was.
        if (read.path.isEmpty())
            co_return QHash<qint64, qint64>();
        if (!read.playtimes) {
            if (self && m_playtimes)
                co_return QHash<qint64, qint64>(*m_playtimes); // a copy: co_return of a member moves from it
            co_return QHash<qint64, qint64>();
        }
        if (self) {
            m_playtimes = *read.playtimes;
            m_localConfigPath = read.path;
            m_localConfigStamp = read.stamp;
        }
        co_return std::move(*read.playtimes);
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
    // An app absent from the map gives none, not zero.
    const auto found = playtimes.constFind(appId);
    if (found == playtimes.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QString SteamInstallationReader::resolveSteamLanguage()
{
    // Resolved at most once, so a later change of registry.vdf is not seen.
    if (!m_steamLanguage)
        m_steamLanguage = detectSteamLanguage();
    return *m_steamLanguage;
}

QString SteamInstallationReader::detectSteamLanguage()
{
    return steamLanguageIn(resolveBaseDir());
}

QCoro::Task<std::optional<QString>> SteamInstallationReader::findLibraryCacheFile(qint64 appId, QString fileName)
{
    // Checked before any path is built, so fileName cannot point outside the app's folder.
    if (!isPlainFileName(fileName))
        co_return std::nullopt;
    const auto base = resolveBaseDir();
    if (!base)
        co_return std::nullopt;
    // For example, appId 570 with "library_hero.jpg" gives
    // <steam>/appcache/librarycache/570/library_hero.jpg.
    const QString path = *base + QStringLiteral("/appcache/librarycache/%1/").arg(appId) + fileName;
    auto looking = runInBackgroundWorker([path]() -> std::optional<QString> {
        try {
            // Existence is tested with stat in the worker; a failed test counts as not found.
            if (steamFileModified(path))
                return path;
        } catch (const FileSystemError&) {
        }
        return std::nullopt;
    });
    std::optional<QString> found = co_await std::move(looking);
    co_return found;
}

std::optional<QList<SchemaAchievement>> SteamInstallationReader::readLocalSchema(qint64 appId)
{
    // Runs on the calling thread: the schema file is read and parsed here, not in a worker.
    const auto stats = locateStatsDir();
    if (!stats)
        return std::nullopt;
    try {
        const QByteArray bytes = readSteamFileBytes(*stats + QStringLiteral("/UserGameStatsSchema_%1.bin").arg(appId));
        // On first use, resolving the language may itself read registry.vdf.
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
    // The snapshot is built from the base folder alone and leaves the memos untouched.
    auto build = runInBackgroundWorker([steamDir = *base] { return buildLocalSnapshot(steamDir, 0); });
    LocalSteamSnapshot snapshot = co_await std::move(build);
    co_return snapshot;
}

} // namespace kestrovin
