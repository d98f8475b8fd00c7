/*
 * Builds a rig for the unlock path. A fake HTTP server answers the achievement catalog, global
 * percentages and a private community stats page. A Steam folder under the given home holds one
 * login user, an app manifest, a schema and one unlocked achievement. A container's overrides
 * point every Steam client at that server and pin the running game to appId. start() subscribes to
 * the toast queue and the running-game refresh so both run; queued(), dequeueAll() and
 * sawFirstView() then inspect or drain the queue, and writeUnlocked rewrites the stats file to add
 * unlocks.
 */
#include "tests/app/sync/follow/UnlockPathRig.h"

#include "app/content/ContentProviders.h"
#include "app/core/AppConfig.h"
#include "app/content/NoContentSource.h"
#include "app/steam/local/RunningGameHolders.h"
#include "app/steam/local/StatsWatchHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "app/steam/online/ApiHttpClient.h"
#include "app/steam/online/SteamClients.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/sync/follow/RunningGameRefresh.h"
#include "app/sync/follow/UnlockToastQueue.h"
#include "engine/http/HttpClient.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/StreamProvider.h"
#include "engine/state/ValueProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrovin::test {

namespace {

const QByteArray steamId = "76561197960265829"; // account 101
constexpr qint64 accountId = 101;

// One naming scheme, ACH_<index>, is shared by the catalog, the percentages and the schema, so
// their entries match by name.
QByteArray apiName(int index)
{
    return "ACH_" + QByteArray::number(index);
}

// Catalog JSON under response.achievements, one entry per index carrying the internal name,
// localized name and description.
QByteArray catalogAnswer()
{
    QJsonArray entries;
    for (int i = 0; i < UnlockPathRig::achievementCount; ++i)
        entries.append(QJsonObject{{QStringLiteral("internal_name"), QString::fromLatin1(apiName(i))},
                                   {QStringLiteral("localized_name"), QStringLiteral("Achievement %1").arg(i)},
                                   {QStringLiteral("localized_desc"), QStringLiteral("Do thing %1").arg(i)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("response"), QJsonObject{{QStringLiteral("achievements"), entries}}}})
        .toJson(QJsonDocument::Compact);
}

QByteArray percentagesAnswer()
{
    QJsonArray entries;
    // Percent falls by 2 per index from 90.0 and is sent as text with one decimal: index 0 gives
    // "90.0", index 3 gives "84.0".
    for (int i = 0; i < UnlockPathRig::achievementCount; ++i)
        entries.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(apiName(i))},
                                   {QStringLiteral("percent"), QString::number(90.0 - i * 2, 'f', 1)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("achievementpercentages"),
                                      QJsonObject{{QStringLiteral("achievements"), entries}}}})
        .toJson(QJsonDocument::Compact);
}

QByteArray privatePage()
{
    return QStringLiteral("<playerstats><privacyState>private</privacyState></playerstats>").toUtf8();
}

} // namespace

UnlockPathRig::UnlockPathRig(const QString& home, FolderWatchOpener statsWatch)
    : m_steam(home)
{
    m_server.on("GET", QStringLiteral("/IPlayerService/GetGameAchievements/v1/"), FakeHttpAnswer::json(catalogAnswer()));
    m_server.on("GET", QStringLiteral("/ISteamUserStats/GetGlobalAchievementPercentagesForApp/v2/"),
                FakeHttpAnswer::json(percentagesAnswer()));
    // The community stats page for this Steam id and app answers with the private page.
    m_server.on("GET", QStringLiteral("/profiles/%1/stats/%2/").arg(QString::fromLatin1(steamId)).arg(appId),
                FakeHttpAnswer::text(privatePage()));

    m_steam.writeLoginUsers({{steamId, true}});
    m_steam.writeAppManifest(m_steam.steamDir(), appId, "Team Fortress 2", "Team Fortress 2", 1'700'000'000);
    std::vector<SteamFolderBuilder::SchemaEntry> schema;
    for (int i = 0; i < achievementCount; ++i) {
        // Each schema entry pairs index i with apiName(i) and an icon named from the lowercased
        // api name, for example ach_3.jpg.
        schema.push_back({"1", QByteArray::number(i), apiName(i), "Achievement " + QByteArray::number(i), std::nullopt,
                          false, apiName(i).toLower() + ".jpg"});
    }
    m_steam.writeSchema(appId, schema);
    // The rig starts with achievement 0 unlocked.
    writeUnlocked(1);

    const QString base = m_server.baseUrl();
    SteamClients clients;
    // All three clients use the fake server's base URL, so their requests land on the routes
    // registered above.
    clients.webApi = std::make_shared<SteamWebApiClient>(createApiHttpClient(base), QStringLiteral("english"));
    clients.publicApi = std::make_shared<SteamPublicApiClient>(createApiHttpClient(base), QStringLiteral("english"));
    clients.communityPage = std::make_shared<SteamCommunityPageClient>(std::make_unique<HttpClient>(base));

    // Reads the Steam folder of the HOME the caller has set.
    auto installation = std::make_shared<SteamInstallationReader>();
    Overrides overrides;
    overrides
        .add(steamInstallationProvider,
             ValueProvider<std::shared_ptr<SteamInstallationReader>>([installation](Ref) { return installation; }))
        .add(appConfigProvider, ValueProvider<AppConfig>([](Ref) { return AppConfig(); }))
        .add(steamClientsProvider, ValueProvider<SteamClients>([clients](Ref) { return clients; }))
        .add(contentSourceProvider,
             ValueProvider<std::shared_ptr<ContentSource>>([](Ref) { return std::make_shared<NoContentSource>(); }))
        .add(libraryGamesProvider, AsyncProvider<QList<OwnedGame>>([](Ref) -> QCoro::Task<QList<OwnedGame>> { co_return {}; }))
        .add(runningAppIdProvider, StreamProvider<std::optional<int>>(StreamEmits::changesOnly,
                                                                      [](Ref, StreamSink<std::optional<int>> sink) {
                                                                          // The running game is fixed to appId from the first
                                                                          // subscription, so the refresh loop always targets
                                                                          // it.
                                                                          sink.add(appId);
                                                                      }));
    // The stats-watch settings are overridden only when the caller passes an opener; otherwise the
    // container's own binding stays.
    if (statsWatch) {
        overrides.add(statsWatchSettingsProvider, ValueProvider<StatsWatchSettings>([statsWatch](Ref ref) {
                          StatsWatchSettings settings;
                          // Watching the overridden installation provider ties the watch to the
                          // same reader the rig uses.
                          settings.installation = ref.watch(steamInstallationProvider);
                          settings.watch = statsWatch;
                          return settings;
                      }));
    }
    m_container = std::make_unique<Container>(std::move(overrides));
}

UnlockPathRig::~UnlockPathRig()
{
    // This runs before any member is destroyed, so both subscriptions are closed while the
    // container still exists.
    m_overlayQueue.close();
    m_overlayLoop.close();
}

void UnlockPathRig::start()
{
    // The no-op listeners only keep the queue and the refresh loop running; results are read back
    // through queued().
    m_overlayQueue = m_container->listen(unlockToastQueueProvider, [](const QList<AchievementRow>&) {});
    m_overlayLoop = m_container->listen(runningGameRefreshProvider, [](const std::monostate&) {});
}

bool UnlockPathRig::sawFirstView()
{
    // True once the queue's seen-unlocked set contains appId.
    return m_container->notifier(unlockToastQueueProvider).seenUnlocked().contains(appId);
}

void UnlockPathRig::writeUnlocked(int count) const
{
    std::vector<SteamFolderBuilder::UnlockEntry> unlocks;
    // Unlocks indices 0 to count-1 at times one second apart and rewrites the stats file; count 3
    // unlocks indices 0, 1 and 2.
    for (int i = 0; i < count; ++i)
        unlocks.push_back({"1", QByteArray::number(i), 1'700'000'000 + i});
    m_steam.writeUserStats(accountId, appId, unlocks);
}

QString UnlockPathRig::statsFolder() const
{
    return m_steam.statsDir();
}

QString UnlockPathRig::statsFileName() const
{
    // Built from accountId and appId, so with account 101 the name begins UserGameStats_101_.
    return QStringLiteral("UserGameStats_%1_%2.bin").arg(accountId).arg(appId);
}

QList<AchievementRow> UnlockPathRig::queued()
{
    return m_container->read(unlockToastQueueProvider);
}

void UnlockPathRig::dequeueAll()
{
    UnlockToastQueue& queue = m_container->notifier(unlockToastQueueProvider);
    // queued() returns a list by value, so dequeuing rows during the loop does not disturb the
    // list being iterated.
    for (const AchievementRow& row : queued())
        queue.dequeueUnlockToast(row.apiName);
}

} // namespace kestrovin::test
