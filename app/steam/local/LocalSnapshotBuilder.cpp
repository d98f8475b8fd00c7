#include "app/steam/local/LocalSnapshotBuilder.h"

#include "app/core/AppLog.h"
#include "app/steam/local/AchievementSchema.h"
#include "app/steam/local/FileSystemError.h"
#include "app/steam/local/FormatError.h"
#include "app/steam/local/SteamAccount.h"
#include "app/steam/local/SteamFileAccess.h"
#include "app/steam/local/SteamInteger.h"
#include "app/steam/local/SteamLibraries.h"

#include <QFileInfo>

namespace kestrovin {

const QRegularExpression& statsFileNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^UserGameStats_\\d+_(\\d+)\\.bin$"));
    return pattern;
}

LocalSteamSnapshot buildLocalSnapshot(const QString& steamDir, qint64 excludedAppId)
{
    static const QRegularExpression schemaName(QStringLiteral("UserGameStatsSchema_(\\d+)\\.bin$"));

    LocalSteamSnapshot snapshot;
    if (!steamFolderExists(steamDir))
        return snapshot;
    try {
        snapshot.steamId = readMostRecentUser(readSteamFileText(steamDir + QStringLiteral("/config/loginusers.vdf")));
    } catch (const FileSystemError&) {
    }
    snapshot.installedGames = scanInstalledGames(steamDir, excludedAppId);
    const std::optional<qint64> accountId = snapshot.steamId ? toAccountId(*snapshot.steamId) : std::nullopt;

    const QString statsDir = steamDir + QStringLiteral("/appcache/stats");
    if (!steamFolderExists(statsDir))
        return snapshot;
    const QString ownStatsPrefix =
        accountId ? QStringLiteral("UserGameStats_%1_").arg(*accountId) : QString();
    for (const QString& file : listSteamFolderFiles(statsDir)) {
        const QString name = QFileInfo(file).fileName();
        if (const auto schema = schemaName.match(name); schema.hasMatch()) {
            const auto appId = parseSteamInteger(schema.captured(1));
            if (!appId)
                continue;
            if (const auto count = countSchemaAchievements(file))
                snapshot.schemaAchievementCounts.insert(*appId, *count);
        } else if (const auto stats = statsFileNamePattern().match(name); stats.hasMatch()) {
            const auto appId = parseSteamInteger(stats.captured(1));
            if (!appId || !accountId || !name.startsWith(ownStatsPrefix))
                continue;
            if (const auto summary = readStatsFileSummary(file))
                snapshot.statsFiles.insert(*appId, *summary);
        }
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
        logWarning(QStringLiteral("[steam] schema ") + QFileInfo(file).fileName()
                   + QStringLiteral(" not parseable (mid-write?): ") + error.message());
        return std::nullopt;
    }
}

std::optional<StatsFileSummary> readStatsFileSummary(const QString& file)
{
    try {
        QDateTime modified;
        const QByteArray bytes = readSteamFileBytes(file, &modified);
        const auto count = countRecordedUnlocks(bytes);
        if (!count)
            return std::nullopt;
        return StatsFileSummary{modified, *count};
    } catch (const FileSystemError&) {
        return std::nullopt;
    }
}

} // namespace kestrovin
