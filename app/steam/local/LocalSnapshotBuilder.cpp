#include "app/steam/local/LocalSnapshotBuilder.h"

#include "app/core/AppLog.h"
#include "app/steam/local/AchievementSchema.h"
#include "app/steam/local/FileSystemError.h"
#include "app/steam/local/FormatError.h"
#include "app/steam/local/SteamAccount.h"
#include "app/steam/local/SteamFileAccess.h"
#include "app/steam/local/SteamInteger.h"
#include "app/steam/local/SteamLibraries.h"
#include "engine/async/ParallelMap.h"

#include <QFileInfo>

namespace kestrovin {

namespace {

// What one file of Steam's stats folder adds to the snapshot.
struct StatsFolderEntry {
    qint64 appId = 0;
    std::optional<int> schemaAchievements;
    std::optional<StatsFileSummary> statsSummary;
};

} // namespace

const QRegularExpression& statsFileNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^UserGameStats_\\d+_(\\d+)\\.bin$"));
    return pattern;
}

const QRegularExpression& schemaFileNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("UserGameStatsSchema_(\\d+)\\.bin$"));
    return pattern;
}

LocalSteamSnapshot buildLocalSnapshot(const QString& steamDir, qint64 excludedAppId)
{
    LocalSteamSnapshot snapshot;
    if (!steamFolderExists(steamDir))
        return snapshot;
    try {
        snapshot.steamId = readMostRecentUser(readSteamFileText(steamDir + QStringLiteral("/config/loginusers.vdf")));
    } catch (const FileSystemError&) {
    }
    snapshot.installedGames = scanInstalledGames(steamDir, excludedAppId);
    const std::optional<qint64> accountId = snapshot.steamId ? toAccountId(*snapshot.steamId) : std::nullopt;

    // A stats folder that is not there or cannot be read leaves the snapshot without
    // local stats; the installed games and the account stand without them. The stats
    // watcher says why, and reports the folder's files when it can be read.
    const QString statsDir = steamDir + QStringLiteral("/appcache/stats");
    QStringList statsFolderFiles;
    try {
        if (!steamFolderExists(statsDir))
            return snapshot;
        statsFolderFiles = listSteamFolderFiles(statsDir);
    } catch (const FileSystemError&) {
        return snapshot;
    }
    const QString ownStatsPrefix =
        accountId ? QStringLiteral("UserGameStats_%1_").arg(*accountId) : QString();
    // A large library has thousands of these small files: they are read and parsed in
    // parallel, and merged in the order of the listing. This runs in a pooled worker
    // itself, so the other threads only help when idle: this one does the rest.
    const auto readEntry = [&ownStatsPrefix, hasAccount = accountId.has_value()](const QString& file) {
        StatsFolderEntry entry;
        const QString name = QFileInfo(file).fileName();
        if (const auto schema = schemaFileNamePattern().match(name); schema.hasMatch()) {
            const auto appId = parseSteamInteger(schema.captured(1));
            if (!appId)
                return entry;
            entry.appId = *appId;
            entry.schemaAchievements = countSchemaAchievements(file);
        } else if (const auto stats = statsFileNamePattern().match(name); stats.hasMatch()) {
            const auto appId = parseSteamInteger(stats.captured(1));
            if (!appId || !hasAccount || !name.startsWith(ownStatsPrefix))
                return entry;
            entry.appId = *appId;
            entry.statsSummary = readStatsFileSummary(file);
        }
        return entry;
    };
    const QList<StatsFolderEntry> entries =
        mapInParallel<StatsFolderEntry>(statsFolderFiles, readEntry);
    for (const StatsFolderEntry& entry : entries) {
        if (entry.schemaAchievements)
            snapshot.schemaAchievementCounts.insert(entry.appId, *entry.schemaAchievements);
        if (entry.statsSummary)
            snapshot.statsFiles.insert(entry.appId, *entry.statsSummary);
    }
    return snapshot;
}

std::optional<int> countSchemaAchievements(const QString& file)
{
    try {
        return countAchievementsInSchema(readSteamFileBytes(file));
    } catch (const FileSystemError&) {
        return std::nullopt;
    } catch (const FormatError& error) {
        // The scan is not repeated in this run, so the count stays out until the next start.
        logWarning(QStringLiteral("[steam] schema ") + QFileInfo(file).fileName()
                   + QStringLiteral(" not parseable, left out of this run's counts: ") + error.message());
        return std::nullopt;
    }
}

std::optional<StatsFileSummary> readStatsFileSummary(const QString& file)
{
    try {
        QDateTime modified;
        const QByteArray bytes = readSteamFileBytes(file, &modified);
        const auto count = countRecordedUnlocks(bytes);
        if (!count) {
            warnUnreadableStatsFile(file, bytes);
            return std::nullopt;
        }
        return StatsFileSummary{modified, *count};
    } catch (const FileSystemError&) {
        return std::nullopt;
    }
}

} // namespace kestrovin
