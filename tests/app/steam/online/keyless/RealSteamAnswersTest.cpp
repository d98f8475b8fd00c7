/*
 * Feeds recorded real Steam answers through the clients and checks how each one is classified. The
 * recordings are community XML stats pages and Web API HTML and JSON answers. Most cases call
 * `SteamCommunityPageClient::classifyPage` directly on the text. One case goes through a
 * `FakeHttpServer`, so the same page also travels the request path of `readStatsPage`. The last
 * case drives `SteamPublicApiClient::getGlobalAchievementPercentages` against a recorded answer,
 * to check that its result is cached per app id and that a failure is logged.
 */
#include "app/steam/online/SteamCommunityPageClient.h"
#include "app/steam/online/SteamPublicApiClient.h"
#include "engine/http/HttpFailure.h"
#include "tests/app/steam/online/keyless/KeylessTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// Account id of the recorded community pages; `classifyPage` compares it with the id inside the
// page, so every community case below passes this id unless it checks the refusal.
const QString gutomaia = QStringLiteral("76561197985077150");
// Folders under `realSteamFile`'s root, ending in a slash so a file name can simply be appended.
const QString communityFolder = QStringLiteral("community-xml/koraktor-steam-condenser-java/");
const QString webApiFolder = QStringLiteral("webapi-json/Olgagr-steam-web-api-vcr-2015/");

// Reads one recorded community page and decodes it from UTF-8, because `classifyPage` takes text
// rather than bytes.
QString realPage(const QString& name)
{
    return QString::fromUtf8(realSteamFile(communityFolder + name));
}

} // namespace

TEST(RealSteamAnswers, EveryRealStatsPageIsAPublicListWithItsUnlocks)
{
    // Expected counts for one recorded page: all achievements, the closed (unlocked) ones, and the
    // ones carrying an unlock timestamp.
    struct Row {
        const char* file;
        int appId;
        qsizetype achievements;
        qsizetype unlocked;
        qsizetype dated;
    };
    // The last row shows that an unlocked achievement may have no timestamp: 328 closed but only
    // 96 dated.
    const Row rows[] = {
        {"gutomaia-portal2.xml", 620, 51, 17, 17},
        {"gutomaia-l4d2.xml", 550, 68, 7, 7},
        {"gutomaia-tf2.xml", 440, 446, 328, 96},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const CommunityAnswer answer = SteamCommunityPageClient::classifyPage(realPage(QLatin1String(row.file)), gutomaia, row.appId);
        // `get_if` gives null for any other alternative; the ASSERT stops the row before that null
        // is dereferenced.
        const auto* list = std::get_if<CommunityPublicList>(&answer);
        ASSERT_TRUE(list) << describeCommunityAnswer(answer).toStdString();
        const auto& achievements = list->achievements;
        EXPECT_EQ(achievements.size(), row.achievements);
        const auto closed = [](const CommunityAchievement& a) { return a.closed; };
        const auto dated = [](const CommunityAchievement& a) { return a.unlockTimestamp.has_value(); };
        EXPECT_EQ(std::count_if(achievements.cbegin(), achievements.cend(), closed), row.unlocked);
        EXPECT_EQ(std::count_if(achievements.cbegin(), achievements.cend(), dated), row.dated);
        // The rule kept in both directions of the rows: a timestamp appears only on a closed
        // achievement, while a closed one need not have a timestamp.
        EXPECT_TRUE(std::all_of(achievements.cbegin(), achievements.cend(),
                                [](const CommunityAchievement& a) { return a.closed || !a.unlockTimestamp; }));

        // The same page read for another game or account is refused.
        EXPECT_EQ(SteamCommunityPageClient::classifyPage(realPage(QLatin1String(row.file)), gutomaia, row.appId + 1),
                  CommunityAnswer(CommunityInvalid{QStringLiteral("envelope is about another game")}));
        // Same page and game but a different account id: the page is refused as addressed to
        // someone else.
        EXPECT_EQ(SteamCommunityPageClient::classifyPage(realPage(QLatin1String(row.file)), QStringLiteral("76561197960287930"), row.appId),
                  CommunityAnswer(CommunityInvalid{QStringLiteral("envelope addressed to another player")}));
    }
    // Achievements keep page order: the first one of the page, closed and with its timestamp,
    // comes first. `std::get` throws if the answer is not a list.
    const CommunityAnswer portal = SteamCommunityPageClient::classifyPage(realPage(QStringLiteral("gutomaia-portal2.xml")), gutomaia, 620);
    EXPECT_EQ(std::get<CommunityPublicList>(portal).achievements.first(),
              (CommunityAchievement{QStringLiteral("ach.survive_container_ride"), true, 1303772745}));
}

TEST(RealSteamAnswers, OtherRealAnswersAreNotMistakenForStatsPages)
{
    // A real games-list page is well-formed XML but is named by its unexpected root rather than
    // read as stats.
    EXPECT_EQ(SteamCommunityPageClient::classifyPage(realPage(QStringLiteral("gutomaia-games.xml")), gutomaia, 620),
              CommunityAnswer(CommunityUnusable{QStringLiteral("unexpected root <gamesList>")}));
    // Web API error pages in HTML are recognised as HTML whatever their status, so they are never
    // parsed as a stats envelope.
    for (const char* html : {"ISteamUser_GetFriendList_v0001_steamid-invalid_500.html", "ISteamUser_GetPlayerSummaries_v0002_403_bad-key.html"}) {
        const QString body = QString::fromUtf8(realSteamFile(webApiFolder + QLatin1String(html)));
        EXPECT_EQ(SteamCommunityPageClient::classifyPage(body, gutomaia, 620), CommunityAnswer(CommunityHtmlPage{})) << html;
    }
    const QString json = QString::fromUtf8(realSteamFile(webApiFolder + QStringLiteral("ISteamUserStats_GetPlayerAchievements_v0001_appid4760_400_no-stats.json")));
    const CommunityAnswer answer = SteamCommunityPageClient::classifyPage(json, gutomaia, 4760);
    // Only the alternative is checked for the JSON error answer, not the reason text.
    EXPECT_TRUE(std::holds_alternative<CommunityInvalid>(answer)) << describeCommunityAnswer(answer).toStdString();
}

TEST(RealSteamAnswers, ARealPageReadOverHttpIsAPublicList)
{
    FakeHttpServer server;
    // The fake server answers only this path, so the answer proves `readStatsPage` asks for
    // `/profiles/<id>/stats/<appId>/`.
    server.on("GET", QStringLiteral("/profiles/%1/stats/620/").arg(gutomaia),
              FakeHttpAnswer::text(realSteamFile(communityFolder + QStringLiteral("gutomaia-portal2.xml")))
                  .withHeader("content-type", "text/xml; charset=utf-8"));
    const auto page = std::make_shared<SteamCommunityPageClient>(clientOf(server));
    // `await` runs the returned task to completion before the answer is inspected.
    const CommunityAnswer answer = await(page->readStatsPage(gutomaia, 620));
    ASSERT_TRUE(std::holds_alternative<CommunityPublicList>(answer)) << describeCommunityAnswer(answer).toStdString();
    EXPECT_EQ(std::get<CommunityPublicList>(answer).achievements.size(), 51);
}

TEST(RealSteamAnswers, RealGlobalPercentagesAreReadAndKept)
{
    FakeHttpServer server;
    const QString path = QStringLiteral("/ISteamUserStats/GetGlobalAchievementPercentagesForApp/v2/");
    server.on("GET", path,
              FakeHttpAnswer::json(realSteamFile(webApiFolder + QStringLiteral("ISteamUserStats_GetGlobalAchievementPercentagesForApp_v0002_gameid8930_200.json"))));
    const auto api = std::make_shared<SteamPublicApiClient>(clientOf(server), QStringLiteral("english"));

    // 8930 entries keyed by achievement name; the values are passed on unchanged, as the check of
    // the maximum below shows.
    const auto percentages = await(api->getGlobalAchievementPercentages(8930));
    EXPECT_EQ(percentages.size(), 308);
    EXPECT_DOUBLE_EQ(percentages.value(QStringLiteral("ACHIEVEMENT_ANCIENT_RUIN")), 76.749923706054687);
    // Steam's own glitch, passed on as it came: one entry of this answer is far above 100.
    EXPECT_DOUBLE_EQ(*std::max_element(percentages.cbegin(), percentages.cend()), 55132.20703125);
    // Asking again for the same app gives an equal map while the server still saw one request, so
    // the answer is kept per app id.
    EXPECT_EQ(await(api->getGlobalAchievementPercentages(8930)), percentages);
    EXPECT_EQ(server.requests().size(), 1);

    // The log capture starts before the failing call so that its warning is collected.
    CapturedLog log;
    // The route is replaced with a 403 answer; app id 1 has nothing kept, so the request does
    // reach the server.
    server.on("GET", path,
              FakeHttpAnswer::json(realSteamFile(webApiFolder + QStringLiteral("ISteamUserStats_GetGlobalAchievementPercentagesForApp_v0002_gameid-invalid_403.json")), 403));
    // The task's exception is taken out as an `exception_ptr` so its type can be checked by
    // rethrowing it.
    const std::exception_ptr failure = failureOfTask(api->getGlobalAchievementPercentages(1));
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), HttpFailure);
    // Exactly one warning, naming the method and its app id, precedes the failure text.
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_TRUE(log.warnings().first().startsWith(QStringLiteral("[publicapi] getGlobalAchievementPercentages(1) failed: ")));
}
