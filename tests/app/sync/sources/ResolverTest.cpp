/*
 * Runs the achievement resolver and its sources end to end, using the app's own Steam clients
 * against a FakeHttpServer and a Steam folder that a SteamFolderBuilder writes. FakeSteam owns
 * that setup for one case. It builds the AchievementSources bundle for an account and resolves it,
 * while the helpers above it render catalogs, Community pages and player stats in the shapes the
 * clients parse. Each resolver case arranges server routes and disk files, resolves, and then
 * compares the outcome, unlock states, disk flag, error kind, player-route request count and the
 * [resolver] debug lines. The later tests check single sources and their log lines, how records
 * are built, and how the holders bundle sources per account.
 */
#include "app/core/AppLog.h"
#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "app/steam/online/ApiHttpClient.h"
#include "app/steam/online/PrivateProfileMark.h"
#include "app/steam/online/SteamClients.h"
#include "app/steam/online/SteamCommunityPageClient.h"
#include "app/steam/online/SteamCommunityReader.h"
#include "app/steam/online/SteamCommunityReaderProvider.h"
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/steam/online/SteamPublicApiClient.h"
#include "app/steam/online/SteamWebApiClient.h"
#include "app/sync/sources/AchievementSourceHolders.h"
#include "app/sync/sources/ResolveAchievements.h"
#include "app/sync/sources/SourceStateError.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "engine/http/HttpClient.h"
#include "engine/http/HttpFailure.h"
#include "engine/state/Container.h"
#include "engine/state/Overrides.h"
#include "tests/support/Await.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/SteamFolderBuilder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// Every route, page and schema below is keyed by this id, and the expected log lines and error
// texts embed 440, so changing it means changing those strings too.
const int appId = 440;
const QString steamId = QStringLiteral("76561197960265829"); // account 101
// Must be the account the Steam id above belongs to: local stats are written under it, and
// LocalSteamUser carries it whenever an account is given.
const qint64 accountId = 101;
// The public API client reads the catalog from this route; its failures surface in the [publicapi]
// lines of the later test.
const QString catalogPath = QStringLiteral("/IPlayerService/GetGameAchievements/v1/");
// The Web API stage reads player unlocks here, and requests to this route are what the cases count
// as Web API requests.
const QString playerPath = QStringLiteral("/ISteamUserStats/GetPlayerAchievements/v1/");
// The Community stats page route for this account and app, so a change to either constant moves
// it.
const QString pagePath = QStringLiteral("/profiles/%1/stats/%2/").arg(steamId).arg(appId);

// Steam's catalog of the game: API names in Steam's order, each with an icon URL.
QByteArray catalogOf(const QStringList& apiNames)
{
    // Each name yields internal_name, a localized_name of the name plus " shown", and an icon URL
    // built on the lowercased name; for example, "Ach_One" gets an icon ending in ach_one.jpg.
    QJsonArray entries;
    for (const QString& name : apiNames)
        entries.append(QJsonObject{{QStringLiteral("internal_name"), name},
                                   {QStringLiteral("localized_name"), name + QStringLiteral(" shown")},
                                   {QStringLiteral("icon"), QStringLiteral("https://cdn.example/apps/440/%1.jpg").arg(name.toLower())}});
    // Wrapped as response.achievements, the shape the catalog reader takes; other tests write raw
    // JSON without or with a broken list to make the catalog unknown or unreadable.
    return QJsonDocument(QJsonObject{{QStringLiteral("response"), QJsonObject{{QStringLiteral("achievements"), entries}}}})
        .toJson(QJsonDocument::Compact);
}

// One achievement on a Community page: closed marks it unlocked, and an empty time leaves the
// unlockTimestamp element out.
struct PageEntry {
    QString apiName;
    bool closed;
    std::optional<qint64> time;
};

// A Community stats page; `privacy` empty leaves the privacy state out.
QByteArray pageOf(const QList<PageEntry>& entries, const QString& privacy = QStringLiteral("public"))
{
    QString items;
    for (const PageEntry& entry : entries) {
        // closed becomes 1 or 0, and the timestamp element is written only when a time is given;
        // for example, {"ACH_ONE", true, 1700} gives closed="1" with unlockTimestamp 1700.
        items += QStringLiteral("<achievement closed=\"%1\"><apiname>%2</apiname>%3</achievement>")
                     .arg(entry.closed ? 1 : 0)
                     .arg(entry.apiName)
                     .arg(entry.time ? QStringLiteral("<unlockTimestamp>%1</unlockTimestamp>").arg(*entry.time) : QString());
    }
    // The gameLink carries appId; an empty privacy writes no privacyState element, which the
    // second resolver case expects the Community reader to report as CommunityUnstatedList.
    return QStringLiteral("<playerstats>%1<game><gameLink>https://steamcommunity.com/app/%2</gameLink></game>"
                          "<achievements>%3</achievements></playerstats>")
        .arg(privacy.isEmpty() ? QString() : QStringLiteral("<privacyState>%1</privacyState>").arg(privacy))
        .arg(appId)
        .arg(items)
        .toUtf8();
}

// One row of the Web API's player stats; the time is written for every row, and 0 serves for a
// locked one in the cases.
struct PlayerEntry {
    QString apiName;
    bool achieved;
    qint64 time;
};

QByteArray playerOf(const QList<PlayerEntry>& entries)
{
    QJsonArray list;
    for (const PlayerEntry& entry : entries)
        list.append(QJsonObject{{QStringLiteral("apiname"), entry.apiName},
                                {QStringLiteral("achieved"), entry.achieved ? 1 : 0},
                                {QStringLiteral("unlocktime"), entry.time}});
    // success is true for every answer built here; unusable or private stats are written as raw
    // JSON in the tests that need them.
    return QJsonDocument(QJsonObject{{QStringLiteral("playerstats"),
                                      QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("achievements"), list}}}})
        .toJson(QJsonDocument::Compact);
}

// An achievement's unlock state in one short text: "NAME" locked, "NAME@time" unlocked
// with a time, "NAME@" unlocked without one.
QStringList unlockStates(const SourceAnswer& answer)
{
    QStringList states;
    for (const Achievement& achievement : answer.achievements()) {
        QString state = achievement.apiName;
        // Only unlocked entries get the @ suffix, so a locked one that carries a time still reads
        // as its bare name; for example, unlocked at 1700 gives "Ach_One@1700", and unlocked
        // without a time gives "ACH_B@".
        if (achievement.unlocked)
            state += QLatin1Char('@') + (achievement.unlockTime ? QString::number(*achievement.unlockTime) : QString());
        states.append(state);
    }
    return states;
}

// The kind and text of an answer's error: "none", "notPublic", "state: <message>", "http".
QString errorOf(const SourceAnswer& answer)
{
    // A null error pointer means the answer carries no failure.
    if (!answer.error())
        return QStringLiteral("none");
    // Rethrowing lets the catch clauses sort the exception by type; the first matching clause
    // decides, and any other std::exception is reported with its text after "other: ".
    try {
        std::rethrow_exception(answer.error());
    } catch (const SteamProfileNotPublic&) {
        return QStringLiteral("notPublic");
    } catch (const SourceStateError& error) {
        return QStringLiteral("state: ") + QString::fromUtf8(error.what());
    } catch (const HttpFailure&) {
        return QStringLiteral("http");
    } catch (const std::exception& error) {
        return QStringLiteral("other: ") + QString::fromUtf8(error.what());
    }
}

// Real clients against a fake Steam on 127.0.0.1, and a Steam folder of our own under
// a temporary HOME.
class FakeSteam {
public:
    // HOME is switched to the temporary directory before the folder builder and installation
    // reader are made, and the old value is kept for the destructor; the server, log and clock
    // members are already constructed by then, because member initialization runs before the body.
    FakeSteam()
    {
        m_oldHome = qgetenv("HOME");
        EXPECT_TRUE(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        steam = std::make_unique<SteamFolderBuilder>(m_home.path());
        // Lists the test's Steam id among the folder's login users.
        steam->writeLoginUsers({{steamId.toUtf8(), true}});
        installation = std::make_unique<SteamInstallationReader>();
        // Each client gets its own HTTP client pointed at the fake server and asks for English
        // text; the unknown-catalog warning in the later test quotes this language.
        publicApi = std::make_shared<SteamPublicApiClient>(createApiHttpClient(server.baseUrl()), QStringLiteral("english"));
        webApi = std::make_shared<SteamWebApiClient>(createApiHttpClient(server.baseUrl()), QStringLiteral("english"));
    }

    // Restores HOME so that later tests see the environment they started with; copying is deleted
    // so that only one instance restores it.
    ~FakeSteam() { qputenv("HOME", m_oldHome); }
    FakeSteam(const FakeSteam&) = delete;
    FakeSteam& operator=(const FakeSteam&) = delete;

    // The bundle the holders would make for this account (empty for none).
    AchievementSources sourcesFor(const QString& account)
    {
        // An empty account leaves the local user without an account id, which the case without a
        // Steam id relies on to serve the local schema with every row locked.
        const LocalSteamUser user{installation.get(), account.isEmpty() ? std::nullopt : std::optional<qint64>(accountId)};
        // A fresh page client and Community reader are made on every call, so each bundle has its
        // own reader; the reader loads local unlock times through this user and takes its private
        // mark from the Web API client for the same account.
        auto page = std::make_shared<SteamCommunityPageClient>(std::make_unique<HttpClient>(server.baseUrl()));
        auto reader = std::make_shared<SteamCommunityReader>(
            page, [user](int app) { return user.loadLocalUnlockTimes(app); }, PrivateProfileMark::of(webApi, account));
        // The reader goes into the Community source twice, the same shape the holders test expects
        // from achievementSourcesProvider.
        return AchievementSources{CommunityAchievementSource(publicApi, reader, account, reader),
                                  WebApiAchievementSource(webApi, publicApi, account), user,
                                  LocalAchievementSource{installation.get(), user}};
    }

    // Builds a bundle for the account and waits on the resolver; the default account is the test's
    // Steam id.
    SourceAnswer resolve(const QString& account = steamId) { return await(resolveAchievements(sourcesFor(account), appId)); }

    // Local files: a schema of these names (stat 1, bits in order) and the account's unlock times.
    void writeLocalSchema(const QStringList& apiNames)
    {
        // Each name becomes bit i of stat "1", with a display name of the name plus " on disk" and
        // a lowercased .jpg icon; for example, {"ACH_A","ACH_B"} puts ACH_B at bit 1, so the
        // unlock {"1","1",3000} unlocks ACH_B at 3000.
        std::vector<SteamFolderBuilder::SchemaEntry> entries;
        for (int bit = 0; bit < apiNames.size(); ++bit)
            entries.push_back({"1", QByteArray::number(bit), apiNames[bit].toUtf8(), apiNames[bit].toUtf8() + " on disk",
                               std::nullopt, false, apiNames[bit].toLower().toUtf8() + ".jpg"});
        steam->writeSchema(appId, entries);
    }
    void writeLocalUnlocks(const std::vector<SteamFolderBuilder::UnlockEntry>& unlocks)
    {
        // Unlocks are written under accountId, the id the local user carries when a non-empty
        // account is given.
        steam->writeUserStats(accountId, appId, unlocks);
    }

    // Counts the GET requests the fake server got on a path, for example the player route, to tell
    // whether the Web API was asked.
    qsizetype requestsTo(const QString& path) const { return server.requestsTo("GET", path).size(); }
    QStringList resolverLines() const
    {
        // Only debug messages containing "[resolver]" are compared, so lines from other tags don't
        // disturb the expected sequence.
        return log->messages(LogLevel::debug).filter(QStringLiteral("[resolver]"));
    }

    // Declaration order matters: the clock override and the log registration are built after what
    // they refer to, and the server exists before the constructor body reads its base URL.
    VirtualClock clock;
    ClockOverride clockOverride{clock};
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    LogSinkRegistration logRegistration{log};
    FakeHttpServer server;
    std::unique_ptr<SteamFolderBuilder> steam;
    std::unique_ptr<SteamInstallationReader> installation;
    std::shared_ptr<SteamPublicApiClient> publicApi;
    std::shared_ptr<SteamWebApiClient> webApi;

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
};

// One road through the resolver: what Steam and the disk hold, and what comes back.
struct ResolverCase {
    const char* name;
    std::function<void(FakeSteam&)> arrange;
    QString account;
    SourceOutcome outcome;
    QStringList states;
    // Whether the answer came from the local files rather than from the network.
    bool fromDisk;
    QString error;
    // Requests to the player route, showing whether the Web API source asked Steam.
    qsizetype webApiRequests;
    // The expected [resolver] debug lines in order; an empty list skips the comparison.
    QStringList resolverLines;
};

} // namespace

TEST(ResolverTest, RoadsThroughTheSources)
{
    // The mixed case in the catalog lets the cases show that the Community page matches regardless
    // of case, while the answer keeps the catalog's spelling and order.
    const QStringList catalog{QStringLiteral("Ach_One"), QStringLiteral("ACH_TWO"), QStringLiteral("ACH_THREE")};
    const auto serveCatalog = [catalog](FakeSteam& t) { t.server.on("GET", catalogPath, FakeHttpAnswer::json(catalogOf(catalog))); };
    const QList<ResolverCase> cases{
        {"a public Community page serves, matched without case",
         [&](FakeSteam& t) {
             serveCatalog(t);
             // The page names differ in case from the catalog yet still match; ACH_THREE is
             // missing from the page and stays locked.
             t.server.on("GET", pagePath, FakeHttpAnswer::text(pageOf({{"ACH_ONE", true, 1700}, {"ach_two", false, {}}})));
         },
         steamId, SourceOutcome::served, {"Ach_One@1700", "ACH_TWO", "ACH_THREE"}, false, "none", 0,
         {"[resolver] 440 served (3), no local overlay"}},
        {"a page stating no privacy falls to the Web API",
         [&](FakeSteam& t) {
             serveCatalog(t);
             t.server.on("GET", pagePath, FakeHttpAnswer::text(pageOf({{"ACH_ONE", true, 1700}}, QString())));
             // The Web API's lowercase ach_one leaves Ach_One locked in the expected states, while
             // ACH_TWO matches exactly and unlocks at 2000.
             t.server.on("GET", playerPath, FakeHttpAnswer::json(playerOf({{"ACH_TWO", true, 2000}, {"ach_one", true, 1}})));
         },
         steamId, SourceOutcome::served, {"Ach_One", "ACH_TWO@2000", "ACH_THREE"}, false, "none", 1,
         {"[resolver] 440 community → failed: community read for 440: CommunityUnstatedList → trying the keyed reserve",
          "[resolver] 440 served (3), no local overlay"}},
        {"a catalog colliding on case falls to the Web API",
         [&](FakeSteam& t) {
             // ACH_One and ach_one collide once case is ignored, so the Community source refuses
             // the catalog; the Web API then matches ach_one by its exact name.
             t.server.on("GET", catalogPath, FakeHttpAnswer::json(catalogOf({"ACH_One", "ACH_TWO", "ach_one"})));
             t.server.on("GET", playerPath, FakeHttpAnswer::json(playerOf({{"ach_one", true, 5}})));
         },
         steamId, SourceOutcome::served, {"ACH_One", "ACH_TWO", "ach_one@5"}, false, "none", 1,
         {"[resolver] 440 community → failed: catalog for 440 collides on case: ach_one → trying the keyed reserve",
          "[resolver] 440 served (3), no local overlay"}},
        {"a private page skips the Web API and the local files serve",
         [&](FakeSteam& t) {
             serveCatalog(t);
             // The private page marks the profile as not public, so the Web API is skipped, with
             // zero player requests despite the route, and the local schema serves under its own
             // names.
             t.server.on("GET", pagePath, FakeHttpAnswer::text(pageOf({}, QStringLiteral("private"))));
             t.server.on("GET", playerPath, FakeHttpAnswer::json(playerOf({})));
             t.writeLocalSchema({"ACH_A", "ACH_B"});
             t.writeLocalUnlocks({{"1", "1", 3000}});
         },
         steamId, SourceOutcome::served, {"ACH_A", "ACH_B@3000"}, true, "none", 0,
         {"[resolver] 440 network → unavailable: Steam profile is not public (appId=440). Set \"My profile\" to Public. → "
          "trying the local files"}},
        {"a private mark skips the Web API; with nothing on disk the Community answer explains",
         [&](FakeSteam& t) {
             serveCatalog(t);
             // The private mark alone makes the network stage unavailable without asking the
             // player route; no local schema is written, so the answer stays unavailable with the
             // not-public error.
             t.webApi->markPrivate(steamId);
         },
         steamId, SourceOutcome::unavailable, {}, false, "notPublic", 0,
         {"[resolver] 440 network → unavailable: Steam profile is not public (appId=440). Set \"My profile\" to Public. → "
          "trying the local files"}},
        {"a served answer gets the disk's unlocks it lacks, its own times kept",
         [&](FakeSteam& t) {
             t.server.on("GET", catalogPath, FakeHttpAnswer::json(catalogOf({"ACH_A", "ACH_B", "ACH_C"})));
             // The 403 page reads as CommunityBlocked. The Web API serves ACH_A at 1000 and ACH_B
             // locked. The disk overlay then adds ACH_B at 2000 and ACH_C at 3000, while ACH_A
             // keeps 1000 over the disk's 999, hence +2.
             t.server.on("GET", pagePath, FakeHttpAnswer::withStatus(403));
             t.server.on("GET", playerPath, FakeHttpAnswer::json(playerOf({{"ACH_A", true, 1000}, {"ACH_B", false, 0}})));
             t.writeLocalSchema({"ACH_A", "ACH_B", "ACH_C"});
             t.writeLocalUnlocks({{"1", "0", 999}, {"1", "1", 2000}, {"1", "2", 3000}});
         },
         steamId, SourceOutcome::served, {"ACH_A@1000", "ACH_B@2000", "ACH_C@3000"}, false, "none", 1,
         {"[resolver] 440 community → failed: community read for 440: CommunityBlocked → trying the keyed reserve",
          "[resolver] 440 served (3) +2 from the local overlay"}},
        {"a served answer already holding every disk unlock is left as it is",
         [&](FakeSteam& t) {
             t.server.on("GET", catalogPath, FakeHttpAnswer::json(catalogOf({"ACH_A", "ACH_B"})));
             // Both rows are already unlocked, so the overlay adds nothing, not even a time for
             // ACH_B, and reports +0.
             t.server.on("GET", pagePath, FakeHttpAnswer::text(pageOf({{"ACH_A", true, 10}, {"ACH_B", true, {}}})));
             t.writeLocalSchema({"ACH_A", "ACH_B"});
             t.writeLocalUnlocks({{"1", "0", 999}, {"1", "1", 2000}});
         },
         steamId, SourceOutcome::served, {"ACH_A@10", "ACH_B@"}, false, "none", 0,
         {"[resolver] 440 served (2) +0 from the local overlay"}},
        {"without a Steam id neither network source asks and the local files serve, all locked",
         [&](FakeSteam& t) {
             // With an empty account the local user has no account id and no unlocks are written,
             // so the schema serves every row locked.
             serveCatalog(t);
             t.writeLocalSchema({"ACH_A", "ACH_B"});
         },
         QString(), SourceOutcome::served, {"ACH_A", "ACH_B"}, true, "none", 0,
         {"[resolver] 440 community → unavailable → trying the keyed reserve",
          "[resolver] 440 network → unavailable → trying the local files"}},
        {"all sources failing answers the Web API's failure",
         [&](FakeSteam& t) {
             serveCatalog(t);
             // With the Community page blocked, the Web API answering 500 and no local schema, the
             // answer fails with the Web API's HTTP failure after one player request.
             t.server.on("GET", pagePath, FakeHttpAnswer::withStatus(403));
             t.server.on("GET", playerPath, FakeHttpAnswer::withStatus(500));
         },
         steamId, SourceOutcome::failed, {}, false, "http", 1,
         {"[resolver] 440 community → failed: community read for 440: CommunityBlocked → trying the keyed reserve",
          "[resolver] 440 network → failed: GET /ISteamUserStats/GetPlayerAchievements/v1/: status 500 → trying the local "
          "files"}},
        {"an unknown catalog fails both network sources",
         [&](FakeSteam& t) { t.server.on("GET", catalogPath, FakeHttpAnswer::json(R"({"response":{}})")); },
         steamId, SourceOutcome::failed, {}, false, "state: catalog unknown for 440", 0,
         {"[resolver] 440 community → failed: catalog unknown for 440 → trying the keyed reserve",
          "[resolver] 440 network → failed: catalog unknown for 440 → trying the local files"}},
    };

    // A fresh FakeSteam per case keeps server routes, log records, HOME and disk files from
    // leaking between cases, and SCOPED_TRACE names the case that failed.
    for (const ResolverCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSteam t;
        c.arrange(t);
        const SourceAnswer answer = t.resolve(c.account);
        EXPECT_EQ(answer.outcome(), c.outcome);
        EXPECT_EQ(unlockStates(answer), c.states);
        EXPECT_EQ(answer.fromDisk(), c.fromDisk);
        EXPECT_EQ(errorOf(answer), c.error);
        // Checked for every case, so a network source that asks the player route when it should
        // not fails here.
        EXPECT_EQ(t.requestsTo(playerPath), c.webApiRequests);
        if (!c.resolverLines.isEmpty()) {
            EXPECT_EQ(t.resolverLines(), c.resolverLines);
        }
    }
}

TEST(ResolverTest, WithoutASteamIdTheWebApiSendsNothingAndStaysOpen)
{
    FakeSteam t;
    t.server.on("GET", catalogPath, FakeHttpAnswer::json(catalogOf({"ACH_A"})));
    // Only the Web API source is fetched, for an empty account; it must answer unavailable without
    // sending any request, not even the catalog one.
    const SourceAnswer answer = await(t.sourcesFor(QString()).webApi.fetch(appId));
    EXPECT_EQ(answer, SourceAnswer::unavailable());
    EXPECT_TRUE(t.server.requests().isEmpty());
    EXPECT_TRUE(t.webApi->muteReason().isEmpty()) << "a request for nobody must not hold back the next account's reads";
}

TEST(ResolverTest, SourcesTurnFailuresIntoAnswersWithTheirLogLines)
{
    struct Case {
        const char* name;
        std::function<void(FakeSteam&)> arrange;
        bool community; // else the Web API source
        SourceOutcome outcome;
        QString error;
        QStringList warnings;
        QStringList errors;
    };
    const QList<Case> cases{
        {"the catalog's transport fails",
         [](FakeSteam& t) { t.server.on("GET", catalogPath, FakeHttpAnswer::withStatus(502)); }, true, SourceOutcome::failed,
         "http",
         {"[publicapi] getGameSchema(440) failed: GET /IPlayerService/GetGameAchievements/v1/: status 502",
          "[community] 440 transport failure: GET /IPlayerService/GetGameAchievements/v1/: status 502"},
         {}},
        {"the catalog is not readable",
         [](FakeSteam& t) { t.server.on("GET", catalogPath, FakeHttpAnswer::json(R"({"response":{"achievements":{}}})")); },
         true, SourceOutcome::failed, "other: \"achievements\" is not a list", {},
         {"[publicapi] getGameSchema(440) errored", "[community] 440 failed"}},
        {"the Web API finds the stats unusable",
         [](FakeSteam& t) {
             t.server.on("GET", catalogPath, FakeHttpAnswer::json(catalogOf({"ACH_A"})));
             // success:false without error text counts as unusable, an exception of none of the
             // named kinds, and it is logged as two error lines.
             t.server.on("GET", playerPath, FakeHttpAnswer::json(R"({"playerstats":{"success":false}})"));
         },
         false, SourceOutcome::failed,
         "other: Steam returned no usable player stats (appId=440): success:false with no error text", {},
         {"[webapi] getPlayerAchievements(440) errored", "[webapi] 440: unusable player stats"}},
        {"the Web API finds the profile private",
         [](FakeSteam& t) {
             t.server.on("GET", catalogPath, FakeHttpAnswer::json(catalogOf({"ACH_A"})));
             // A 403 whose error text says the profile is not public becomes unavailable, with no
             // warning or error line.
             t.server.on("GET", playerPath,
                         FakeHttpAnswer::json(R"({"playerstats":{"error":"Profile is not public","success":false}})", 403));
         },
         false, SourceOutcome::unavailable, "notPublic", {}, {}},
        {"the Web API's catalog is unknown, without a line of its own",
         [](FakeSteam& t) { t.server.on("GET", catalogPath, FakeHttpAnswer::json(R"({"response":{}})")); }, false,
         SourceOutcome::failed, "state: catalog unknown for 440",
         {"[publicapi] getGameAchievements(440): no catalog in \"english\""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSteam t;
        c.arrange(t);
        const AchievementSources sources = t.sourcesFor(steamId);
        // Each case fetches one source directly, so the log holds only that source's lines and
        // those of the clients beneath it, without the resolver's lines.
        const SourceAnswer answer = await(c.community ? sources.community.fetch(appId) : sources.webApi.fetch(appId));
        EXPECT_EQ(answer.outcome(), c.outcome);
        EXPECT_TRUE(answer.achievements().isEmpty());
        EXPECT_EQ(errorOf(answer), c.error);
        // Warnings and errors are compared as whole lists, so an extra line at either level fails
        // the case.
        EXPECT_EQ(t.log->messages(LogLevel::warning), c.warnings);
        EXPECT_EQ(t.log->messages(LogLevel::error), c.errors);
        // Every error-level record must carry the exception it reports, not only its text.
        for (const LogRecord& record : t.log->records()) {
            if (record.level == LogLevel::error) {
                EXPECT_TRUE(record.error) << "an error line carries its error: " << record.message.toStdString();
            }
        }
    }
}

TEST(ResolverTest, SourcesBuildRecordsFromTheCatalogInItsOrder)
{
    FakeSteam t;
    // The catalog lists B, A, C out of alphabetical order: one full entry, one without a
    // description, and one with neither a name nor an icon.
    t.server.on("GET", catalogPath, FakeHttpAnswer::json(R"({"response":{"achievements":[
        {"internal_name":"B","localized_name":"Bee","localized_desc":"Sting","hidden":true,"icon":"https://cdn/x/b.jpg"},
        {"internal_name":"A","localized_name":"Ay","icon":"a.jpg"},
        {"internal_name":"C","icon":""}]}})"));
    // The page names "a" in lowercase and leaves C closed, so only A unlocks, at 7.
    t.server.on("GET", pagePath, FakeHttpAnswer::text(pageOf({{"a", true, 7}, {"C", false, {}}})));
    const SourceAnswer answer = await(t.sourcesFor(steamId).community.fetch(appId));
    ASSERT_EQ(answer.outcome(), SourceOutcome::served);
    EXPECT_FALSE(answer.fromDisk());
    // Records keep catalog order; an icon URL is cut to its file name, an empty icon gives none,
    // and a missing localized name falls back to the API name.
    EXPECT_EQ(answer.achievements(),
              (QList<Achievement>{{"B", "Bee", QStringLiteral("Sting"), true, false, std::nullopt, QStringLiteral("b.jpg")},
                                  {"A", "Ay", std::nullopt, false, true, 7, QStringLiteral("a.jpg")},
                                  {"C", "C", std::nullopt, false, false, std::nullopt, std::nullopt}}));

    // The same world then serves the local source: bit 0 (ACH_A) unlocks at 500 and ach_b stays
    // locked, with names and icons taken from the schema.
    t.writeLocalSchema({"ACH_A", "ach_b"});
    t.writeLocalUnlocks({{"1", "0", 500}});
    const SourceAnswer local = await(t.sourcesFor(steamId).local.fetch(appId));
    EXPECT_TRUE(local.fromDisk());
    EXPECT_EQ(local.achievements(),
              (QList<Achievement>{{"ACH_A", "ACH_A on disk", std::nullopt, false, true, 500, QStringLiteral("ach_a.jpg")},
                                  {"ach_b", "ach_b on disk", std::nullopt, false, false, std::nullopt, QStringLiteral("ach_b.jpg")}}));
    EXPECT_TRUE(t.log->messages(LogLevel::debug).contains(QStringLiteral("[local] 440 served from disk (2, 1 unlocked)")));
}

TEST(ResolverTest, HoldersBundleTheCurrentAccountsSources)
{
    FakeSteam t;
    auto installation = std::make_shared<SteamInstallationReader>();
    SteamClients clients{t.webApi, t.publicApi, nullptr,
                         std::make_shared<SteamCommunityPageClient>(std::make_unique<HttpClient>(t.server.baseUrl()))};
    QString account = steamId;
    // The account is captured by reference, so changing it and invalidating steamIdProvider is
    // what makes the container rebuild the bundle for a new account.
    Container container(Overrides()
                            .add(steamInstallationProvider, ValueProvider<std::shared_ptr<SteamInstallationReader>>(
                                                                [installation](Ref) { return installation; }))
                            .add(steamIdProvider, ValueProvider<QString>([&account](Ref) { return account; }))
                            .add(steamClientsProvider, ValueProvider<SteamClients>([clients](Ref) { return clients; })));

    const AchievementSources sources = container.read(achievementSourcesProvider);
    // The reader from its own provider must be the one inside the Community source, passed twice
    // as in sourcesFor.
    const std::shared_ptr<SteamCommunityReader> reader = container.read(steamCommunityReaderProvider);
    EXPECT_EQ(sources.community,
              CommunityAchievementSource(t.publicApi, reader, steamId, reader));
    EXPECT_EQ(sources.webApi, WebApiAchievementSource(t.webApi, t.publicApi, steamId));
    EXPECT_EQ(sources.steamUser, (LocalSteamUser{installation.get(), accountId}));
    EXPECT_EQ(sources.local, (LocalAchievementSource{installation.get(), sources.steamUser}));

    // Clearing the account must rebuild every source without an id and with a new Community
    // reader.
    account = QString();
    container.invalidate(steamIdProvider);
    const AchievementSources rebuilt = container.read(achievementSourcesProvider);
    EXPECT_TRUE(rebuilt.community.steamId.isEmpty());
    EXPECT_TRUE(rebuilt.webApi.steamId.isEmpty());
    EXPECT_EQ(rebuilt.steamUser.accountId, std::nullopt);
    EXPECT_NE(rebuilt.community.reader, reader) << "the reader of the new account serves the new bundle";
}
