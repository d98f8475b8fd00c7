/*
 * Tests a client for the Steam Web API's player-achievements and owned-games calls against a fake
 * HTTP server on a virtual clock. Helpers either await a call at once (fetch) or start it and
 * collect it later (start). That lets a test queue several calls while the server holds its
 * answers. outcomeOf folds every way a call can end into an Outcome, so table rows compare a kind
 * and a text. The client keeps state across calls, and the tests check each part: a verified
 * account, one private-profile mark lasting 900s, a 30s mute after failures, a lone probe until an
 * account is verified, and four request slots whose waiters run in order.
 */
#include "app/core/JsonFormatError.h"
#include "app/steam/online/ApiHttpClient.h"
#include "app/steam/online/ProxySessionClient.h"
#include "app/steam/online/ProxySessionInterceptor.h"
#include "app/steam/online/ProxySessionService.h"
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/steam/online/SteamStatsUnusable.h"
#include "app/steam/online/SteamWebApiBackoff.h"
#include "app/steam/online/SteamWebApiClient.h"
#include "tests/app/steam/online/webapi/OnlineTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

// The fake server records requests per path; achievementRequests() counts this one, so calls
// refused before sending leave that count unchanged.
const QString achievementsPath = QStringLiteral("/ISteamUserStats/GetPlayerAchievements/v1/");
const QString ownedGamesPath = QStringLiteral("/IPlayerService/GetOwnedGames/v1/");

// A success body with one achieved entry; the first test expects it to read as apiname "A",
// achieved, unlocktime 1700000000.
const QByteArray unlockedOne = R"({"playerstats":{"success":true,"achievements":[{"apiname":"A","achieved":1,"unlocktime":1700000000}]}})";
// The tests expect this error text to mark the profile private, whether it comes with status 200
// or 403.
const QByteArray privateError = R"({"playerstats":{"error":"Profile is not public","success":false}})";

// How a call ended, in a form one table can compare.
struct Outcome {
    QString kind; // "list", "notPublic", "backoff", "unusable", "format", "http"
    QString text; // the list size, the exception's text, or the failure's status
};

// The server, clock, logSink, await, Started and the steamA/steamB accounts come from OnlineTest;
// the constructor builds a client against the server before each test body runs.
class SteamWebApiClientTest : public OnlineTest {
protected:
    SteamWebApiClientTest() { makeClient(); }

    void makeClient()
    {
        // The answer table calls this for every case, so no mute, mark or verified account carries
        // over from the case before.
        client = std::make_unique<SteamWebApiClient>(createApiHttpClient(server.baseUrl()), QStringLiteral("german"));
    }

    // An exception type not caught here propagates and fails the test. For HttpFailure the text is
    // the response status when there is a response, otherwise the failure kind's name, e.g.
    // "connectionError" for a dropped connection.
    static Outcome outcomeOf(const std::function<QList<PlayerAchievement>()>& call)
    {
        try {
            return {QStringLiteral("list"), QString::number(call().size())};
        } catch (const SteamProfileNotPublic& error) {
            return {QStringLiteral("notPublic"), QString::fromUtf8(error.what())};
        } catch (const SteamWebApiBackoff& error) {
            return {QStringLiteral("backoff"), QString::fromUtf8(error.what())};
        } catch (const SteamStatsUnusable& error) {
            return {QStringLiteral("unusable"), QString::fromUtf8(error.what())};
        } catch (const HttpFailure& failure) {
            return {QStringLiteral("http"),
                    failure.response() ? QString::number(failure.response()->status) : httpFailureKindName(failure.kind())};
        } catch (const JsonFormatError&) {
            // Both JSON-level and HTTP-level format errors give kind "format" with empty text, so
            // table rows expecting "format" only check the kind.
            return {QStringLiteral("format"), {}};
        } catch (const HttpFormatError&) {
            return {QStringLiteral("format"), {}};
        }
    }

    // The defaults steamA and app 440 are what the expected messages in the answer table name,
    // e.g. "(appId=440)".
    Outcome fetch(const QString& steamId = steamA, int appId = 440)
    {
        return outcomeOf([&] { return await(client->getPlayerAchievements(steamId, appId)); });
    }

    // Returns without waiting, so several calls can be queued while answers are held and their
    // results read afterwards.
    Started<QList<PlayerAchievement>> start(const QString& steamId = steamA, int appId = 440)
    {
        return Started<QList<PlayerAchievement>>(client->getPlayerAchievements(steamId, appId));
    }

    int achievementRequests() const { return int(server.requestsTo("GET", achievementsPath).size()); }

    // A first successful request, so that later ones are not probes.
    void verify(const QString& steamId = steamA)
    {
        // once serves this answer to a single request; the assertions then require the client to
        // hold steamId as verified, and clearRequests zeroes the request log so later counts start
        // from the test's own calls.
        server.once("GET", achievementsPath, FakeHttpAnswer::json(unlockedOne));
        ASSERT_EQ(fetch(steamId).kind, QStringLiteral("list"));
        ASSERT_EQ(client->verifiedSteamId(), steamId);
        server.clearRequests();
    }

    std::unique_ptr<SteamWebApiClient> client;
};

// --- the wire ----------------------------------------------------------------------

TEST_F(SteamWebApiClientTest, PlayerAchievementRequestNamesAppAccountAndLanguage)
{
    // on installs a standing answer for every matching request, unlike once.
    server.on("GET", achievementsPath, FakeHttpAnswer::json(unlockedOne));
    const QList<PlayerAchievement> list = await(client->getPlayerAchievements(steamA, 440));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0], (PlayerAchievement{QStringLiteral("A"), true, 1700000000}));

    // The scan entry point is the one whose request the test expects to carry X-Kestrovin-Source:
    // scan; the plain call sends no such header.
    await(client->getPlayerAchievementsForScan(steamA, 620));
    const auto requests = server.requestsTo("GET", achievementsPath);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("appid")), QStringLiteral("440"));
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("steamid")), steamA);
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("l")), QStringLiteral("german"));
    // Exactly three query parameters, appid, steamid and l, are expected on an achievement
    // request.
    EXPECT_EQ(requests[0].query.size(), 3);
    EXPECT_FALSE(requests[0].header("X-Kestrovin-Source"));
    EXPECT_EQ(requests[1].header("X-Kestrovin-Source"), QByteArray("scan"));
    EXPECT_EQ(requests[1].queryValue(QStringLiteral("appid")), QStringLiteral("620"));
}

TEST_F(SteamWebApiClientTest, SteamIdCannotAddQueryParameters)
{
    server.on("GET", achievementsPath, FakeHttpAnswer::json(unlockedOne));
    // '+', '&' and '#' would split or end a raw query; the test expects the whole string back as
    // one steamid value and no key parameter to appear.
    const QString odd = QStringLiteral("7656+1&key=x#y");
    await(client->getPlayerAchievements(odd, 440));
    const auto requests = server.requestsTo("GET", achievementsPath);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("steamid")), odd);
    EXPECT_FALSE(requests[0].queryValue(QStringLiteral("key")));
}

TEST_F(SteamWebApiClientTest, RequestsCarryTheSessionTokenThroughTheProxy)
{
    serveTokens();
    auto sessionClient = std::make_shared<ProxySessionClient>(createApiHttpClient(server.baseUrl()));
    // The session service asks the session client for a token per instance id and account; the
    // client built on it is expected to send "Bearer tok-1" as authorization.
    auto sessions = std::make_shared<ProxySessionService>(
        [sessionClient](QString id, QString steamId) { return sessionClient->requestSessionToken(id, steamId); },
        QStringLiteral("inst-1"));
    client = std::make_unique<SteamWebApiClient>(createProxyHttpClient(sessions, server.baseUrl()), QStringLiteral("english"));
    server.on("GET", achievementsPath, FakeHttpAnswer::json(unlockedOne));
    EXPECT_EQ(fetch().kind, QStringLiteral("list"));
    EXPECT_EQ(server.requestsTo("GET", achievementsPath)[0].header("authorization"), QByteArray("Bearer tok-1"));
}

// --- answers and failures ----------------------------------------------------------

struct AnswerCase {
    const char* name;
    FakeHttpAnswer answer;
    Outcome expected;
    const char* muteReason; // "" when no mute follows
    bool markedPrivate;
    const char* logLine; // a line the call must leave, or ""
};

TEST_F(SteamWebApiClientTest, AnswersMapToOutcomesInOrder)
{
    // The expected exception texts; appId=440 comes from fetch()'s default app.
    const QString notPublic = QStringLiteral(R"(Steam profile is not public (appId=440). Set "My profile" to Public.)");
    const auto unusable = [](const char* reason) {
        return QStringLiteral("Steam returned no usable player stats (appId=440): ") + QString::fromUtf8(reason);
    };
    const char* errored = "[webapi] getPlayerAchievements(440) errored";
    const char* not403 = "[webapi] getPlayerAchievements(440): 403 that is not a private profile";
    // Columns: case name, served answer, expected outcome, mute reason left afterwards, whether
    // the account is marked private, and a log line that must appear. Example: "403 budget
    // exhausted" carries the private error text, but its reason header makes it a plain 403, so
    // the call fails as http/403, mutes with "403" and logs not403. A 400 gives an empty list when
    // its body is the recorded no-stats answer, and otherwise a 400 failure and mute.
    const std::vector<AnswerCase> cases = {
        {"two entries", FakeHttpAnswer::json(R"({"playerstats":{"success":true,"achievements":[{"apiname":"A","achieved":1},{"apiname":"B","achieved":0}]}})"),
         {"list", "2"}, "", false, ""},
        {"success without achievements", FakeHttpAnswer::json(R"({"playerstats":{"success":true}})"), {"list", "0"}, "", false, ""},
        {"no stats", FakeHttpAnswer::json(R"({"playerstats":{"success":false,"error":"Requested app has No Stats"}})"),
         {"list", "0"}, "", false, ""},
        {"not public in the error text", FakeHttpAnswer::json(privateError), {"notPublic", notPublic}, "", true, ""},
        {"success false without error", FakeHttpAnswer::json(R"({"playerstats":{"success":false}})"),
         {"unusable", unusable("success:false with no error text")}, "", false, errored},
        {"success 1 is not true", FakeHttpAnswer::json(R"({"playerstats":{"success":1,"achievements":[]}})"),
         {"unusable", unusable("success:false with no error text")}, "", false, errored},
        {"another error text", FakeHttpAnswer::json(R"({"playerstats":{"success":false,"error":"Invalid SteamID"}})"),
         {"unusable", unusable("Invalid SteamID")}, "", false, errored},
        {"no playerstats", FakeHttpAnswer::json("{}"), {"unusable", unusable("response carried no playerstats object")}, "", false, errored},
        {"empty body", FakeHttpAnswer::json(""), {"unusable", unusable("response carried no playerstats object")}, "", false, errored},
        {"body is a list", FakeHttpAnswer::json("[]"), {"format", ""}, "", false, errored},
        {"body is not JSON", FakeHttpAnswer::text("<html>oops</html>"), {"format", ""}, "", false, errored},
        {"playerstats is text", FakeHttpAnswer::json(R"({"playerstats":"x"})"), {"format", ""}, "", false, errored},
        {"achievements is an object", FakeHttpAnswer::json(R"({"playerstats":{"success":true,"achievements":{}}})"), {"format", ""}, "", false, errored},
        {"entry is a number", FakeHttpAnswer::json(R"({"playerstats":{"success":true,"achievements":[1]}})"), {"format", ""}, "", false, errored},
        {"apiname is a number", FakeHttpAnswer::json(R"({"playerstats":{"success":true,"achievements":[{"apiname":1}]}})"), {"format", ""}, "", false, errored},
        {"unlocktime is text", FakeHttpAnswer::json(R"({"playerstats":{"success":true,"achievements":[{"apiname":"A","unlocktime":"5"}]}})"), {"format", ""}, "", false, errored},
        {"unlocktime out of range", FakeHttpAnswer::json(R"({"playerstats":{"success":true,"achievements":[{"apiname":"A","unlocktime":1e300}]}})"), {"format", ""}, "", false, errored},
        {"error is a number", FakeHttpAnswer::json(R"({"playerstats":{"success":false,"error":5}})"), {"format", ""}, "", false, errored},
        {"403 private by reason", FakeHttpAnswer::withStatus(403).withHeader("x-kestrovin-reason", "profile-private"),
         {"notPublic", notPublic}, "", true, ""},
        {"403 private in the body", FakeHttpAnswer::json(privateError, 403), {"notPublic", notPublic}, "", true, ""},
        {"403 with an empty body", FakeHttpAnswer::withStatus(403), {"notPublic", notPublic}, "", true, ""},
        {"403 budget exhausted", FakeHttpAnswer::json(privateError, 403).withHeader("x-kestrovin-reason", "budget-exhausted"),
         {"http", "403"}, "403", false, not403},
        {"403 bad key page", FakeHttpAnswer::text(realWebApiAnswer(QStringLiteral("ISteamUser_GetPlayerSummaries_v0002_403_bad-key.html")), 403),
         {"http", "403"}, "403", false, not403},
        {"401 refused by the proxy", FakeHttpAnswer::withStatus(401).withHeader("x-kestrovin-reason", "session-mismatch"),
         {"http", "401"}, "401", false, ""},
        {"429", FakeHttpAnswer::withStatus(429), {"http", "429"}, "429", false, ""},
        {"500 page", FakeHttpAnswer::text(realWebApiAnswer(QStringLiteral("ISteamUser_GetFriendList_v0001_steamid-invalid_500.html")), 500),
         {"http", "500"}, "500", false, "[webapi] muted for 30s after 500"},
        {"no answer", FakeHttpAnswer::dropped(), {"http", "connectionError"}, "connectionError", false,
         "[webapi] muted for 30s after connectionError"},
        {"400 for a game without stats", FakeHttpAnswer::json(realWebApiAnswer(QStringLiteral("ISteamUserStats_GetPlayerAchievements_v0001_appid4760_400_no-stats.json")), 400),
         {"list", "0"}, "", false, ""},
        {"400 otherwise", FakeHttpAnswer::json(R"({"playerstats":{"success":false,"error":"Invalid SteamID"}})", 400),
         {"http", "400"}, "400", false, ""},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so a line left by an earlier case cannot satisfy this case's log check.
        logSink->clear();
        // Standing, not once: Qt sends a GET again by itself when the connection drops.
        server.on("GET", achievementsPath, c.answer);
        // Connected after makeClient, because the signal must be wired to the fresh client.
        makeClient();
        QList<std::optional<QString>> told;
        QObject::connect(client.get(), &SteamWebApiClient::privateProfileSteamIdChanged,
                         [&told](std::optional<QString> steamId) { told.append(steamId); });

        const Outcome outcome = fetch();
        EXPECT_EQ(outcome.kind, c.expected.kind);
        // Rows with empty expected text, such as the format rows, check only the kind.
        if (!c.expected.text.isEmpty()) {
            EXPECT_EQ(outcome.text, c.expected.text);
        }
        EXPECT_EQ(client->muteReason(), QString::fromUtf8(c.muteReason));
        EXPECT_EQ(client->privateProfileSteamId().has_value(), c.markedPrivate);
        EXPECT_EQ(told.size(), c.markedPrivate ? 1 : 0);
        // Tests the first character: an empty logLine means the row asks for no log line.
        if (*c.logLine) {
            EXPECT_TRUE(logSink->messages().contains(QString::fromUtf8(c.logLine)))
                << logSink->messages().join('|').toStdString();
        }
        // Only a good answer verifies the account.
        EXPECT_EQ(client->verifiedSteamId().has_value(), c.expected.kind == QLatin1String("list"));
        // Zero after every outcome, thrown ones included, so every ending path must give back its
        // request slot.
        EXPECT_EQ(client->activeRequests(), 0);
    }
}

// Expected leniency: achieved counts only as 1 or true ("1" and 2 read false). A fractional
// unlocktime is cut down, 1700000000.9 → 1700000000. A missing or null unlocktime gives none,
// while 0 stays 0.
TEST_F(SteamWebApiClientTest, EntriesAreReadLeniently)
{
    struct Case {
        const char* entry;
        PlayerAchievement expected;
    };
    const std::vector<Case> cases = {
        {R"({"apiname":"A","achieved":1,"unlocktime":1700000000.9})", {QStringLiteral("A"), true, 1700000000}},
        {R"({"apiname":"A","achieved":true})", {QStringLiteral("A"), true, std::nullopt}},
        {R"({"apiname":"A","achieved":"1"})", {QStringLiteral("A"), false, std::nullopt}},
        {R"({"apiname":"A","achieved":2,"unlocktime":0})", {QStringLiteral("A"), false, 0}},
        {R"({"apiname":"A","achieved":0,"unlocktime":null})", {QStringLiteral("A"), false, std::nullopt}},
        {R"({"apiname":"A"})", {QStringLiteral("A"), false, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Each case string is a single JSON object; object() is wrapped into the QJsonValue that
        // parsePlayerAchievement takes.
        const QJsonValue entry = QJsonDocument::fromJson(c.entry).object();
        EXPECT_EQ(parsePlayerAchievement(entry), c.expected);
    }
}

TEST_F(SteamWebApiClientTest, ReadsARealAnswer)
{
    server.on("GET", achievementsPath,
              FakeHttpAnswer::json(realWebApiAnswer(QStringLiteral("ISteamUserStats_GetPlayerAchievements_v0001_appid232050_200.json"))));
    const QList<PlayerAchievement> list = await(client->getPlayerAchievements(steamA, 232050));
    // The recorded answer holds 55 entries, 44 of them achieved; the first has no unlock time, so
    // a 0 or missing unlocktime on a locked entry must read as none.
    ASSERT_EQ(list.size(), 55);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const PlayerAchievement& a) { return a.achieved; }), 44);
    EXPECT_EQ(list[0].apiName, QStringLiteral("SNOWBIRDS_ACHIEVEMENT_5115"));
    EXPECT_FALSE(list[0].unlockTime);
}

// isPrivateProfileResponse on 403s. A reason header decides alone: profile-private wins over an
// unrelated body, and budget-exhausted wins over private text. Without the header, the response
// counts as private when the body is empty, is a whitespace-only JSON object, or contains "not
// public" in any letter case. Other refusal texts and HTML pages do not count.
TEST(SteamPrivateProfileAnswer, TellsAPrivateProfileFromOtherRefusals)
{
    struct Case {
        const char* reason;
        const char* body;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"profile-private", "access is denied", true},
        {"budget-exhausted", "Profile is not public", false},
        {nullptr, "", true},
        {nullptr, "{\n\n}", true},
        {nullptr, R"({"playerstats":{"error":"Profile is NOT PUBLIC"}})", true},
        {nullptr, "Access is denied. Retrying will not help.", false},
        {nullptr, "Access is denied, profile not public", true},
        {nullptr, "Please verify your key.", false},
        {nullptr, "<HTML><body>Forbidden</body></HTML>", false},
        {nullptr, "<!DOCTYPE html><p>Forbidden", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        HttpResponse answer;
        answer.status = 403;
        answer.body = c.body;
        if (c.reason)
            answer.headers.set(QStringLiteral("X-Kestrovin-Reason"), QString::fromLatin1(c.reason));
        EXPECT_EQ(SteamWebApiClient::isPrivateProfileResponse(answer), c.expected);
    }
}

// --- the private mark ----------------------------------------------------------------

TEST_F(SteamWebApiClientTest, PrivateProfileIsNotAskedAgainFor900s)
{
    // The first answer is a private 403; every later one succeeds.
    server.once("GET", achievementsPath, FakeHttpAnswer::json(privateError, 403));
    server.on("GET", achievementsPath, FakeHttpAnswer::json(unlockedOne));
    QList<std::optional<QString>> told;
    QObject::connect(client.get(), &SteamWebApiClient::privateProfileSteamIdChanged,
                     [&told](std::optional<QString> steamId) { told.append(steamId); });

    EXPECT_EQ(fetch().kind, QStringLiteral("notPublic"));
    // The private mark does not set the mute.
    EXPECT_TRUE(client->muteReason().isEmpty());
    // At 899s the mark still holds: the call for app 620 is refused with the not-public text and
    // sends nothing, so only one request exists.
    clock.advance(899s);
    EXPECT_EQ(fetch(steamA, 620).text,
              QStringLiteral(R"(Steam profile is not public (appId=620). Set "My profile" to Public.)"));
    EXPECT_EQ(achievementRequests(), 1);
    EXPECT_EQ(client->activeRequests(), 0);

    // steamB's call goes out while steamA stays marked.
    EXPECT_EQ(fetch(steamB).kind, QStringLiteral("list")); // another account is not held back
    EXPECT_TRUE(client->isMarkedPrivate(steamA));

    // At 900s the mark expires. The call is sent and the mark is cleared, so the signal reports
    // steamA, then none. That makes three requests: the private one, steamB's and this one.
    clock.advance(1s);
    EXPECT_EQ(fetch(steamA).kind, QStringLiteral("list"));
    EXPECT_TRUE(logged(LogLevel::debug,
                       QStringLiteral("[webapi] private-profile mark for %1 expired → re-probing").arg(steamA)));
    EXPECT_EQ(told, (QList<std::optional<QString>>{steamA, std::nullopt}));
    EXPECT_EQ(achievementRequests(), 3);
}

TEST_F(SteamWebApiClientTest, MarkingAnotherAccountReplacesTheMark)
{
    // Only one mark is kept; marking steamB removes steamA's.
    client->markPrivate(steamA);
    client->markPrivate(steamB);
    EXPECT_FALSE(client->isMarkedPrivate(steamA));
    EXPECT_TRUE(client->isMarkedPrivate(steamB));
    EXPECT_EQ(client->privateProfileSteamId(), steamB);
}

// --- the mute --------------------------------------------------------------------

TEST_F(SteamWebApiClientTest, FailureMutesFor30sWithoutExtension)
{
    server.once("GET", achievementsPath, FakeHttpAnswer::withStatus(500));
    server.on("GET", achievementsPath, FakeHttpAnswer::json(unlockedOne));
    // The owned-games call fails with 503 throughout, to show that a failure during a mute is not
    // counted again.
    server.on("GET", ownedGamesPath, FakeHttpAnswer::withStatus(503));

    // The first call is sent and fails with 500, which starts the mute; the second is refused by
    // the mute with the backoff text and sends nothing.
    EXPECT_EQ(fetch().text, QStringLiteral("500"));
    EXPECT_EQ(fetch().text, QStringLiteral("Steam Web API is in backoff after 500"));
    // 20s into the mute, the owned-games 503 keeps the reason "500" and logs no second warning.
    // steamB is refused too, since the mute is not tied to an account.
    clock.advance(20s);
    // A failure during the mute neither extends nor rewords it.
    EXPECT_THROW(await(client->getOwnedGames(steamA)), HttpFailure);
    EXPECT_EQ(client->muteReason(), QStringLiteral("500"));
    EXPECT_EQ(fetch(steamB).text, QStringLiteral("Steam Web API is in backoff after 500"));
    EXPECT_EQ(logSink->messages(LogLevel::warning).count(QStringLiteral("[webapi] muted for 30s after 500")), 1);
    EXPECT_EQ(achievementRequests(), 1);

    // 31s after the 500 the mute is over, and the next achievement call is a probe whose answer is
    // held.
    clock.advance(11s);
    server.once("GET", achievementsPath, FakeHttpAnswer::json(unlockedOne).held());
    Started<QList<PlayerAchievement>> probe = start();
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("[webapi] backoff after 500 expired → re-probing")));
    EXPECT_TRUE(client->isProbeInFlight());
    // Three requests in all: the 500, the owned-games 503 and the probe, since the fake server's
    // count spans both paths.
    ASSERT_TRUE(server.waitForRequests(3));
    server.release();
    EXPECT_EQ(probe.result().size(), 1);
}

TEST_F(SteamWebApiClientTest, OwnedGamesReadTheAnswerAndSetTheMuteOnFailure)
{
    server.once("GET", ownedGamesPath,
                FakeHttpAnswer::json(realWebApiAnswer(QStringLiteral("IPlayerService_GetOwnedGames_v0001_include_appinfo_200.json"))));
    const QList<OwnedGame> games = await(client->getOwnedGames(steamA));
    ASSERT_EQ(games.size(), 45);
    // The first game of the recorded answer, with its app details asked for via include_appinfo=1.
    EXPECT_EQ(games[0], (OwnedGame{4760, QStringLiteral("Rome: Total War"), 53, false}));
    const auto requests = server.requestsTo("GET", ownedGamesPath);
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("steamid")), steamA);
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("include_appinfo")), QStringLiteral("1"));
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("format")), QStringLiteral("json"));

    // An answer without the app details (as Steam sends when they are not asked for) still
    // gives every game, with an empty name.
    server.once("GET", ownedGamesPath,
                FakeHttpAnswer::json(realWebApiAnswer(QStringLiteral("IPlayerService_GetOwnedGames_v0001_200.json"))));
    const QList<OwnedGame> bare = await(client->getOwnedGames(steamA));
    ASSERT_EQ(bare.size(), 45);
    EXPECT_EQ(bare.first(), (OwnedGame{4760, QString(), 53, false}));
    EXPECT_EQ(bare.last(), (OwnedGame{227700, QString(), 0, false}));

    // An empty object, an empty response object and an empty body each give an empty list without
    // an exception.
    for (const char* empty : {"{}", R"({"response":{}})", ""}) {
        server.once("GET", ownedGamesPath, FakeHttpAnswer::json(empty));
        EXPECT_TRUE(await(client->getOwnedGames(steamA)).isEmpty()) << empty;
    }
    // A game without an appid is a format error. It is logged as errored, but unlike an HTTP
    // failure it sets no mute.
    server.once("GET", ownedGamesPath, FakeHttpAnswer::json(R"({"response":{"games":[{"name":"no id"}]}})"));
    EXPECT_THROW(await(client->getOwnedGames(steamA)), JsonFormatError);
    EXPECT_TRUE(logged(LogLevel::error, QStringLiteral("[webapi] getOwnedGames errored")));
    EXPECT_TRUE(client->muteReason().isEmpty());

    server.once("GET", ownedGamesPath, FakeHttpAnswer::withStatus(502));
    EXPECT_THROW(await(client->getOwnedGames(steamA)), HttpFailure);
    // An owned-games HTTP failure mutes with the reason prefixed "getOwnedGames ".
    EXPECT_EQ(client->muteReason(), QStringLiteral("getOwnedGames 502"));
    EXPECT_TRUE(logged(LogLevel::warning,
                       QStringLiteral("[webapi] getOwnedGames failed: GET /IPlayerService/GetOwnedGames/v1/: status 502")));
    // The mute holds back player achievements, never the owned games.
    EXPECT_EQ(fetch().text, QStringLiteral("Steam Web API is in backoff after getOwnedGames 502"));
    // The owned-games call still goes out under its own mute.
    server.once("GET", ownedGamesPath, FakeHttpAnswer::json("{}"));
    EXPECT_NO_THROW(await(client->getOwnedGames(steamA)));
}

// --- the probe and the slots -------------------------------------------------------

TEST_F(SteamWebApiClientTest, ProbeRunsAloneThenTheOthersRunTogether)
{
    // Every achievement answer is held until released, so in-flight counts can be checked.
    server.on("GET", achievementsPath, FakeHttpAnswer::json(unlockedOne).held());
    auto first = start(steamA, 1);
    auto second = start(steamA, 2);
    auto third = start(steamA, 3);
    ASSERT_TRUE(server.waitForRequests(1));
    // 50ms of events confirm that nothing else leaves while the probe is out, not just that the
    // others were slow.
    runEventsFor(50);
    EXPECT_EQ(achievementRequests(), 1);
    EXPECT_TRUE(client->isProbeInFlight());

    // Releasing the probe verifies steamA, after which both waiters go out together: three
    // requests, two of them held.
    ASSERT_TRUE(server.releaseOne());
    EXPECT_EQ(first.result().size(), 1);
    ASSERT_TRUE(server.waitForRequests(3)); // both waiting requests are out at once
    EXPECT_EQ(server.heldCount(), 2);
    server.release();
    EXPECT_EQ(second.result().size(), 1);
    EXPECT_EQ(third.result().size(), 1);
    EXPECT_EQ(client->verifiedSteamId(), steamA);
}

// The probe's 500 sets the mute. Both waiters, including the one for another account, then fail
// with the backoff text and send nothing, so only one request is made.
TEST_F(SteamWebApiClientTest, WaitersOfAProbeThatSetAMuteFailWithTheBackoff)
{
    server.once("GET", achievementsPath, FakeHttpAnswer::withStatus(500).held());
    auto probe = start();
    auto waiting = start(steamB);
    auto alsoWaiting = start();
    ASSERT_TRUE(server.waitForRequests(1));
    server.release();
    EXPECT_THROW(probe.result(), HttpFailure);
    for (auto* waiter : {&waiting, &alsoWaiting})
        EXPECT_EQ(outcomeOf([waiter] { return waiter->result(); }).text, QStringLiteral("Steam Web API is in backoff after 500"));
    EXPECT_EQ(achievementRequests(), 1);
}

// An unusable probe sets no mute and no mark, so its waiters go on. But the account stays
// unverified, so the next call for app 4 is again a lone probe, making the fourth request.
TEST_F(SteamWebApiClientTest, WaitersOfAnUnusableProbeGoOnUnverified)
{
    server.once("GET", achievementsPath, FakeHttpAnswer::json(R"({"playerstats":{"success":false}})").held());
    server.on("GET", achievementsPath, FakeHttpAnswer::json(unlockedOne).held());
    auto probe = start(steamA, 1);
    auto second = start(steamA, 2);
    auto third = start(steamA, 3);
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(server.releaseOne());
    EXPECT_THROW(probe.result(), SteamStatsUnusable);
    ASSERT_TRUE(server.waitForRequests(3));
    EXPECT_TRUE(client->muteReason().isEmpty());
    EXPECT_FALSE(client->privateProfileSteamId());
    server.release();
    EXPECT_EQ(second.result().size(), 1);
    EXPECT_EQ(third.result().size(), 1);
    EXPECT_FALSE(client->verifiedSteamId());

    auto next = start(steamA, 4);
    EXPECT_TRUE(client->isProbeInFlight());
    ASSERT_TRUE(server.waitForRequests(4));
    server.release();
    EXPECT_EQ(next.result().size(), 1);
}

// With steamA verified, six calls give four in flight and two slot waiters. Each released answer
// frees a slot for the next waiter in call order (app 5, then app 6), and the active count stays
// at four.
TEST_F(SteamWebApiClientTest, FourRequestsRunAtOnceAndTheRestWaitInOrder)
{
    verify();
    server.on("GET", achievementsPath, FakeHttpAnswer::json(unlockedOne).held());
    std::vector<Started<QList<PlayerAchievement>>> calls;
    for (int appId = 1; appId <= 6; ++appId)
        calls.push_back(start(steamA, appId));
    ASSERT_TRUE(server.waitForRequests(4));
    runEventsFor(50);
    EXPECT_EQ(achievementRequests(), 4);
    EXPECT_EQ(client->activeRequests(), 4);
    EXPECT_EQ(client->slotWaiterCount(), 2);

    ASSERT_TRUE(server.releaseOne());
    ASSERT_TRUE(server.waitForRequests(5));
    // Index 4 is the fifth request since verify() cleared the log.
    EXPECT_EQ(server.requests()[4].queryValue(QStringLiteral("appid")), QStringLiteral("5"));
    ASSERT_TRUE(server.releaseOne());
    ASSERT_TRUE(server.waitForRequests(6));
    EXPECT_EQ(server.requests()[5].queryValue(QStringLiteral("appid")), QStringLiteral("6"));
    EXPECT_EQ(client->activeRequests(), 4);
    server.release();
    for (auto& call : calls)
        EXPECT_EQ(call.result().size(), 1);
    EXPECT_EQ(client->activeRequests(), 0);
    EXPECT_EQ(client->slotWaiterCount(), 0);
}

// Unusable answers also give back their slots: the fifth call goes out once the first four are
// released, and all five end as "unusable".
TEST_F(SteamWebApiClientTest, FailedRequestsHandTheirSlotOn)
{
    verify();
    server.on("GET", achievementsPath, FakeHttpAnswer::json(R"({"playerstats":{"success":false,"error":"x"}})").held());
    std::vector<Started<QList<PlayerAchievement>>> calls;
    for (int appId = 1; appId <= 5; ++appId)
        calls.push_back(start(steamA, appId));
    ASSERT_TRUE(server.waitForRequests(4));
    server.release();
    ASSERT_TRUE(server.waitForRequests(5));
    server.release();
    for (auto& call : calls)
        EXPECT_EQ(outcomeOf([&call] { return call.result(); }).kind, QStringLiteral("unusable"));
    EXPECT_EQ(client->activeRequests(), 0);
}

// steamA is verified but marked; steamB is unverified, so its first call probes and the other
// three wait on that probe. steamA's call is refused by the mark before it takes a slot. Waiting
// on a probe is not slot waiting, so slotWaiterCount stays 0 with three calls parked.
TEST_F(SteamWebApiClientTest, GateRefusalsSendNothingAndTakeNoSlot)
{
    verify();
    client->markPrivate(steamA);
    server.on("GET", achievementsPath, FakeHttpAnswer::json(unlockedOne).held());
    std::vector<Started<QList<PlayerAchievement>>> calls;
    for (int appId = 1; appId <= 4; ++appId)
        calls.push_back(start(steamB, appId));
    ASSERT_TRUE(server.waitForRequests(1)); // steamB is not verified: a probe first
    EXPECT_EQ(outcomeOf([this] { return await(client->getPlayerAchievements(steamA, 9)); }).kind,
              QStringLiteral("notPublic"));
    EXPECT_EQ(client->activeRequests(), 1);
    EXPECT_EQ(client->slotWaiterCount(), 0);
    server.release();
    // After the probe is released, its three waiters go out, making four requests.
    ASSERT_TRUE(server.waitForRequests(4));
    server.release();
    for (auto& call : calls)
        EXPECT_EQ(call.result().size(), 1);
}

} // namespace
