#include "app/sync/BackfillHolders.h"

#include "app/core/AppLog.h"
#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "app/steam/online/SteamClients.h"
#include "app/steam/online/SteamCommunityReaderProvider.h"
#include "app/sync/BackfillService.h"
#include "app/sync/LibraryHolders.h"
#include "app/sync/ProgressHolders.h"
#include "app/sync/SnapshotCacheProvider.h"

#include <QCoro/QCoroFuture>

namespace kestrovin {

namespace {

std::optional<QString> iconNameOf(const std::optional<QString>& icon)
{
    if (!icon || icon->isEmpty())
        return std::nullopt;
    return icon->mid(icon->lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QCoro::Task<std::optional<QList<Achievement>>> readLocalAchievements(LocalAchievementSource source, int appId)
{
    const std::optional<QList<SchemaAchievement>> schema
        = source.installation ? source.installation->readLocalSchema(appId) : std::nullopt;
    if (!schema || schema->isEmpty()) {
        logDebug(QStringLiteral("[local] %1: no cached schema on disk → unavailable").arg(appId));
        co_return std::nullopt;
    }
    const QHash<QString, qint64> times = source.user.readLocalUnlockTimes(appId);
    logDebug(QStringLiteral("[local] %1 served from disk (%2, %3 unlocked)").arg(appId).arg(schema->size()).arg(times.size()));
    QList<Achievement> achievements;
    achievements.reserve(schema->size());
    for (const SchemaAchievement& entry : *schema) {
        Achievement achievement;
        achievement.apiName = entry.apiName;
        achievement.displayName = entry.displayName;
        achievement.description = entry.description;
        achievement.hidden = entry.hidden;
        achievement.iconName = iconNameOf(entry.icon);
        const auto time = times.constFind(entry.apiName);
        achievement.unlocked = time != times.cend();
        if (achievement.unlocked)
            achievement.unlockTime = *time;
        achievements.append(achievement);
    }
    co_return achievements;
}

const AsyncProvider<int> backfillProvider([](Ref ref) -> QCoro::Task<int> {
    BackfillService service;
    service.cache = ref.watch(snapshotCacheProvider);
    service.steamId = ref.watch(steamIdProvider);
    const SteamClients clients = ref.watch(steamClientsProvider);
    service.statsQueue = ref.watch(playerStatsQueueProvider);
    const std::shared_ptr<SteamCommunityReader> reader = ref.watch(steamCommunityReaderProvider);
    const LocalAchievementSource local = ref.watch(localAchievementSourceProvider);
    service.communityBackoffUntil = [reader]() { return reader->backoffUntil(); };
    service.localSource = [local](int appId) { return readLocalAchievements(local, appId); };
    service.gameAchievements = [publicApi = clients.publicApi](int appId) { return publicApi->getGameAchievements(appId); };
    service.storeNames = [store = clients.store](QList<int> appIds) { return store->fetchStoreItems(std::move(appIds)); };
    QFuture<LocalSteamSnapshot> snapshot = ref.watchFuture(localSteamSnapshotProvider);
    service.localSnapshot = co_await snapshot;
    if (!ref.isCurrent())
        co_return 0; // replaced meanwhile: the new build runs the pass
    const int confirmed = co_await runBackfill(service);
    refreshPlatinumsAfterCompletionChange(ref, *service.cache);
    co_return confirmed;
});

} // namespace kestrovin
