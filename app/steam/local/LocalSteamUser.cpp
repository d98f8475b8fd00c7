#include "app/steam/local/LocalSteamUser.h"

#include "app/steam/local/AchievementSchema.h"
#include "app/steam/local/FileSystemError.h"
#include "app/steam/local/SteamFileAccess.h"
#include "app/steam/local/SteamInstallationReader.h"

namespace kestrovin {

QHash<QString, qint64> LocalSteamUser::readLocalUnlockTimes(qint64 appId) const
{
    QHash<QString, qint64> unlockTimes;
    const auto stats = accountId && installation ? installation->locateStatsDir() : std::nullopt;
    if (!stats)
        return unlockTimes;
    const QString statsFile = *stats + QStringLiteral("/UserGameStats_%1_%2.bin").arg(*accountId).arg(appId);
    const QString schemaFile = *stats + QStringLiteral("/UserGameStatsSchema_%1.bin").arg(appId);
    try {
        if (!steamFileModified(statsFile) || !steamFileModified(schemaFile))
            return unlockTimes;
        const auto times = readUnlockTimes(readSteamFileBytes(statsFile));
        if (!times || times->empty())
            return unlockTimes;
        const QHash<QString, QString> names = readSchemaBitNames(readSteamFileBytes(schemaFile));
        if (names.isEmpty())
            return unlockTimes;
        for (const auto& [bitKey, time] : *times) {
            const auto name = names.constFind(bitKey);
            if (name != names.constEnd())
                unlockTimes.insert(*name, time);
        }
    } catch (const FileSystemError&) {
        return {};
    }
    return unlockTimes;
}

} // namespace kestrovin
