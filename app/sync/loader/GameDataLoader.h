#pragma once

#include "app/content/GameContent.h"
#include "app/steam/online/GameAchievementCatalog.h"
#include "app/sync/cache/SnapshotCache.h"
#include "app/sync/sources/SourceAnswer.h"
#include "engine/async/Clock.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrovin {

class ContentSource;
class SteamPublicApiClient;
struct AchievementSources;

// What one game's load reads from, for the current account. The reads are held as
// operations bound to the account's sources and clients, so a load never depends on
// who made it.
struct GameDataLoader {
    using Resolve = std::function<QCoro::Task<SourceAnswer>(int appId)>;
    using LoadContent = std::function<QCoro::Task<std::optional<GameContent>>(int appId)>;
    using LoadRarity = std::function<QCoro::Task<QHash<QString, double>>(int appId)>;
    using LoadCatalog = std::function<QCoro::Task<std::optional<GameAchievementCatalog>>(int appId)>;

    // The current account, "" when none.
    QString steamId;
    // The resolver over the account's achievement sources.
    Resolve resolve;
    std::shared_ptr<SnapshotCache> cache;
    // Global unlock percentages and the catalog, from the keyless public API.
    LoadRarity loadRarity;
    LoadCatalog loadCatalog;
    // The game's curated content, none when there is none.
    LoadContent loadContent;
    // The limit of the rarity, catalog and name steps once the list and content are in.
    Clock::Duration stepTimeout{2000};
};

// A loader reading through these sources and clients; each operation keeps what it
// reads through alive for as long as a read runs.
GameDataLoader makeGameDataLoader(QString steamId, AchievementSources sources, std::shared_ptr<SnapshotCache> cache,
                                  std::shared_ptr<SteamPublicApiClient> publicApi,
                                  std::shared_ptr<ContentSource> content, Clock::Duration stepTimeout);

} // namespace kestrovin
