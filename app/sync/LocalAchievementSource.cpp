#include "app/sync/LocalAchievementSource.h"

#include "app/core/AppLog.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "app/sync/CatalogAchievement.h"
#include "app/sync/SourceAnswer.h"

namespace kestrovin {

namespace {

// Reads synchronously: both files are small and the caller is already on its way.
SourceAnswer readFromDisk(const LocalAchievementSource& source, int appId)
{
    const std::optional<QList<SchemaAchievement>> catalog =
        source.installation ? source.installation->readLocalSchema(appId) : std::nullopt;
    if (!catalog || catalog->isEmpty()) {
        logDebug(QStringLiteral("[local] %1: no cached schema on disk → unavailable").arg(appId));
        return SourceAnswer::unavailable();
    }
    const QHash<QString, qint64> times = source.user.readLocalUnlockTimes(appId);
    logDebug(QStringLiteral("[local] %1 served from disk (%2, %3 unlocked)").arg(appId).arg(catalog->size()).arg(times.size()));
    QList<Achievement> achievements;
    achievements.reserve(catalog->size());
    for (const SchemaAchievement& entry : *catalog) {
        const auto found = times.constFind(entry.apiName);
        const bool unlocked = found != times.constEnd();
        achievements.append(catalogAchievement(entry, unlocked, unlocked ? std::optional<qint64>(*found) : std::nullopt));
    }
    return SourceAnswer::served(std::move(achievements), true);
}

QCoro::Task<SourceAnswer> fetchFromDisk(LocalAchievementSource source, int appId)
{
    co_return readFromDisk(source, appId);
}

} // namespace

QCoro::Task<SourceAnswer> LocalAchievementSource::fetch(int appId) const
{
    // The task works on a copy, so this source may go away before it runs.
    return fetchFromDisk(*this, appId);
}

} // namespace kestrovin
