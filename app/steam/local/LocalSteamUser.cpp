#include "app/steam/local/LocalSteamUser.h"

#include "app/steam/local/LocalGameAchievements.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "engine/async/BackgroundWorker.h"

namespace kestrovin {

QHash<QString, qint64> LocalSteamUser::readLocalUnlockTimes(qint64 appId) const
{
    const auto stats = accountId && installation ? installation->locateStatsDir() : std::nullopt;
    if (!stats)
        return {};
    return readLocalUnlockTimesIn(*stats, *accountId, appId);
}

QCoro::Task<QHash<QString, qint64>> LocalSteamUser::loadLocalUnlockTimes(qint64 appId) const
{
    // The folder is looked up here, where the installation lives; the files are read in
    // a worker that gets only copies.
    const auto stats = accountId && installation ? installation->locateStatsDir() : std::nullopt;
    if (!stats)
        return []() -> QCoro::Task<QHash<QString, qint64>> { co_return QHash<QString, qint64>(); }();
    return runInBackgroundWorker(
        [statsDir = *stats, account = *accountId, appId] { return readLocalUnlockTimesIn(statsDir, account, appId); });
}

} // namespace kestrovin
