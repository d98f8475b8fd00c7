/*
 * Exercises SteamPublicApiClient against a fake server. It covers the achievement catalog, which
 * both getGameAchievements and getGameSchema are built from, and its retry in english. It also
 * covers which results are kept, how HTTP and parse failures are logged and passed on, and how
 * global percentages are parsed. Helpers build JSON bodies in the nesting the client reads and
 * list the language asked by each catalog request in order. Most cases build a fresh client, so
 * caches start empty, and register new server answers.
 */
#include "app/steam/online/SteamPublicApiClient.h"
#include "engine/http/HttpFailure.h"
#include "tests/app/steam/online/keyless/KeylessTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

const QString catalogPath = QStringLiteral("/IPlayerService/GetGameAchievements/v1/");
const QString percentagesPath = QStringLiteral("/ISteamUserStats/GetGlobalAchievementPercentagesForApp/v2/");

// Nests the list under response.achievements, the shape the catalog calls read.
QByteArray catalogBody(const QJsonArray& achievements)
{
    return compactJson({{QStringLiteral("response"), QJsonObject{{QStringLiteral("achievements"), achievements}}}});
}

// A default QJsonValue is null, so a left-out name or description leaves its key out entirely.
// That is how the tests build entries with missing fields.
QJsonObject entry(const QString& internalName, const QJsonValue& name = {}, const QJsonValue& description = {})
{
    QJsonObject object{{QStringLiteral("internal_name"), internalName}};
    if (!name.isNull())
        object.insert(QStringLiteral("localized_name"), name);
    if (!description.isNull())
        object.insert(QStringLiteral("localized_desc"), description);
    return object;
}

// Nests the list under achievementpercentages.achievements, the shape the percentages call reads.
QByteArray percentagesBody(const QJsonArray& achievements)
{
    return compactJson(
        {{QStringLiteral("achievementpercentages"), QJsonObject{{QStringLiteral("achievements"), achievements}}}});
}

// One element per catalog request, in the order received; a request without a language parameter
// adds an empty string.
QStringList languagesAsked(const FakeHttpServer& server)
{
    QStringList languages;
    for (const RecordedHttpRequest& request : server.requestsTo("GET", catalogPath))
        languages.append(request.queryValue(QStringLiteral("language")).value_or(QString()));
    return languages;
}

struct PublicApiTest : ::testing::Test {
    FakeHttpServer server;
    CapturedLog log;

    std::shared_ptr<SteamPublicApiClient> client(const QString& language = QStringLiteral("german"))
    {
        return std::make_shared<SteamPublicApiClient>(clientOf(server), language);
    }
};

} // namespace

TEST_F(PublicApiTest, AnEmptyCatalogIsAskedAgainInEnglishAndNeverKept)
{
    struct Row {
        QString language;
        QByteArray body;
        QStringList askedPerCall;
        QStringList warnings;
    };
    const QString retrying = QStringLiteral(
        "[publicapi] getGameAchievements(10): no catalog in \"german\" — retrying in english in case Steam does not know "
        "that language");
    const QString noneInEnglish = QStringLiteral("[publicapi] getGameAchievements(10): no catalog in english either");
    // An empty array, an empty body, and a response without achievements all count as no catalog.
    // A non-english language retries once in english, and english itself does not retry.
    const Row rows[] = {
        {QStringLiteral("german"), catalogBody({}), {QStringLiteral("german"), QStringLiteral("english")}, {retrying, noneInEnglish}},
        {QStringLiteral("german"), "", {QStringLiteral("german"), QStringLiteral("english")}, {retrying, noneInEnglish}},
        {QStringLiteral("german"), R"({"response":{}})", {QStringLiteral("german"), QStringLiteral("english")}, {retrying, noneInEnglish}},
        {QStringLiteral("english"), catalogBody({}), {QStringLiteral("english")},
         {QStringLiteral("[publicapi] getGameAchievements(10): no catalog in \"english\"")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language.toStdString() + " " + row.body.toStdString());
        // Clears requests and log between rows, so the counts below cover this row only.
        server.clearRequests();
        log.sink->clear();
        server.on("GET", catalogPath, FakeHttpAnswer::json(row.body));
        const auto api = client(row.language);

        EXPECT_EQ(await(api->getGameAchievements(10)), std::nullopt);
        EXPECT_EQ(languagesAsked(server), row.askedPerCall);
        EXPECT_EQ(log.warnings(), row.warnings);
        EXPECT_EQ(await(api->getGameSchema(10)), std::nullopt);
        // The schema call asks the same languages again, because the empty catalog was not kept.
        // The german rows make 2 × 2 = 4 requests, and the english row 2 × 1 = 2.
        EXPECT_EQ(server.requests().size(), 2 * row.askedPerCall.size()) << "an empty catalog is not kept";
    }
}

TEST_F(PublicApiTest, ACatalogInEnglishServesALanguageSteamDoesNotKnow)
{
    // once answers are used in order: the first request, in klingon, gets an empty catalog, and
    // the english retry gets one entry.
    server.once("GET", catalogPath, FakeHttpAnswer::json(catalogBody({})));
    server.once("GET", catalogPath, FakeHttpAnswer::json(catalogBody({entry(QStringLiteral("WIN"), QStringLiteral("Win"))})));
    const auto api = client(QStringLiteral("klingon"));

    const auto catalog = await(api->getGameAchievements(10));
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->names, QSet<QString>{QStringLiteral("WIN")});
    EXPECT_EQ(languagesAsked(server), (QStringList{QStringLiteral("klingon"), QStringLiteral("english")}));
    EXPECT_EQ(server.requests().first().queryValue(QStringLiteral("appid")), QStringLiteral("10"));
}

TEST_F(PublicApiTest, TheCatalogGivesNamesDescriptionsAndSchemaEntries)
{
    // Padded text checks trimming. hidden and icon are fields only the schema entries carry.
    QJsonObject hiddenWithIcon = entry(QStringLiteral("SECRET"), QStringLiteral("  Secret  "), QStringLiteral("  Find it  "));
    hiddenWithIcon.insert(QStringLiteral("hidden"), true);
    hiddenWithIcon.insert(QStringLiteral("icon"), QStringLiteral("abc.jpg"));
    server.on("GET", catalogPath,
              FakeHttpAnswer::json(catalogBody({
                  hiddenWithIcon,
                  entry(QStringLiteral("BLANK"), QStringLiteral("   "), QStringLiteral("   ")),
                  entry(QStringLiteral("BARE")),
                  entry(QStringLiteral("TWICE"), {}, QStringLiteral("first")),
                  entry(QStringLiteral("TWICE"), {}, QStringLiteral("second")),
              })));
    const auto api = client();

    const auto catalog = await(api->getGameAchievements(10));
    ASSERT_TRUE(catalog);
    // Every internal name appears once in the set, with the two TWICE entries collapsed.
    EXPECT_EQ(catalog->names, (QSet<QString>{QStringLiteral("SECRET"), QStringLiteral("BLANK"), QStringLiteral("BARE"),
                                             QStringLiteral("TWICE")}));
    // Descriptions are trimmed. Blank or missing ones are left out, and for the repeated TWICE the
    // later description wins.
    EXPECT_EQ(catalog->descriptions, (QHash<QString, QString>{{QStringLiteral("SECRET"), QStringLiteral("Find it")},
                                                              {QStringLiteral("TWICE"), QStringLiteral("second")}}));

    const auto schema = await(api->getGameSchema(10));
    ASSERT_TRUE(schema);
    // The schema keeps every entry in order, duplicates included. A missing or blank name falls
    // back to the internal name, and the name is trimmed while the description is passed raw. Only
    // SECRET is hidden and has an icon.
    const QList<SchemaAchievement> expected{
        {QStringLiteral("SECRET"), QStringLiteral("Secret"), QStringLiteral("  Find it  "), true, QStringLiteral("abc.jpg")},
        {QStringLiteral("BLANK"), QStringLiteral("BLANK"), QStringLiteral("   "), false, std::nullopt},
        {QStringLiteral("BARE"), QStringLiteral("BARE"), std::nullopt, false, std::nullopt},
        {QStringLiteral("TWICE"), QStringLiteral("TWICE"), QStringLiteral("first"), false, std::nullopt},
        {QStringLiteral("TWICE"), QStringLiteral("TWICE"), QStringLiteral("second"), false, std::nullopt},
    };
    EXPECT_EQ(*schema, expected);

    // Both kept: no more traffic for either reader.
    const auto requestsSoFar = server.requests().size();
    EXPECT_EQ(await(api->getGameAchievements(10)), catalog);
    EXPECT_EQ(await(api->getGameSchema(10)), schema);
    EXPECT_EQ(server.requests().size(), requestsSoFar);
}

TEST_F(PublicApiTest, OverlappingCatalogReadersShareOneRequestButKeepTheirOwnCaches)
{
    // Only the first request is held; any later request is answered at once.
    server.once("GET", catalogPath, FakeHttpAnswer::json(catalogBody({entry(QStringLiteral("A"))})).held());
    server.on("GET", catalogPath, FakeHttpAnswer::json(catalogBody({entry(QStringLiteral("A"))})));
    const auto api = client();

    // Both calls start while the one request is held and share it, so both resolve from a single
    // request.
    auto catalogRead = api->getGameAchievements(10);
    auto schemaRead = api->getGameSchema(10);
    ASSERT_TRUE(server.waitForRequests(1));
    server.release();
    EXPECT_TRUE(await(std::move(catalogRead)));
    EXPECT_TRUE(await(std::move(schemaRead)));
    EXPECT_EQ(server.requests().size(), 1);

    // A reader's first call after the shared read had ended asks again.
    const auto otherLanguage = client();
    EXPECT_TRUE(await(otherLanguage->getGameAchievements(10)));
    EXPECT_TRUE(await(otherLanguage->getGameSchema(10)));
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(PublicApiTest, AnUnreadableCatalogFailsTheWholeCallAtErrorLevel)
{
    QJsonObject wrongType = entry(QStringLiteral("A"));
    wrongType.insert(QStringLiteral("hidden"), QStringLiteral("yes"));
    // Each body breaks the catalog differently: an entry without internal_name, a hidden flag that
    // is a string, an entry that is not an object, achievements as an object, and a top-level
    // array. Each must fail both calls.
    const QByteArray bodies[] = {
        catalogBody({entry(QStringLiteral("A")), QJsonObject{{QStringLiteral("localized_name"), QStringLiteral("x")}}}),
        catalogBody({wrongType}),
        catalogBody({QStringLiteral("not an object")}),
        R"({"response":{"achievements":{}}})",
        "[]",
    };
    for (const QByteArray& body : bodies) {
        SCOPED_TRACE(body.toStdString());
        log.sink->clear();
        server.on("GET", catalogPath, FakeHttpAnswer::json(body));
        const auto api = client();
        EXPECT_TRUE(failureOfTask(api->getGameAchievements(10)));
        EXPECT_TRUE(failureOfTask(api->getGameSchema(10)));
        // Each failing call logs exactly one error naming its method and game.
        EXPECT_EQ(log.errors(), (QStringList{QStringLiteral("[publicapi] getGameAchievements(10) errored"),
                                             QStringLiteral("[publicapi] getGameSchema(10) errored")}));
    }
}

TEST_F(PublicApiTest, AnHttpFailureIsLoggedAsAWarningPassedOnAndNotKept)
{
    // Only the first request fails. Because failures are not kept, the call at 562 fetches the
    // good catalog.
    server.once("GET", catalogPath, FakeHttpAnswer::withStatus(500));
    server.on("GET", catalogPath, FakeHttpAnswer::json(catalogBody({entry(QStringLiteral("A"))})));
    const auto api = client();

    const std::exception_ptr failure = failureOfTask(api->getGameAchievements(10));
    ASSERT_TRUE(failure);
    // The HTTP failure reaches the caller as an HttpFailure, not as an empty result.
    EXPECT_THROW(std::rethrow_exception(failure), HttpFailure);
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_TRUE(log.warnings().first().startsWith(QStringLiteral("[publicapi] getGameAchievements(10) failed: ")));
    EXPECT_TRUE(await(api->getGameAchievements(10)));
}

TEST_F(PublicApiTest, PercentagesAreKeptOnlyWhenEveryEntryWasRead)
{
    struct Row {
        const char* name;
        QJsonArray entries;
        QHash<QString, double> expected;
        bool kept;
    };
    // Percentages may be numbers or numeric texts, and for a repeated name the later value wins.
    // Entries without a text name or a finite percentage are skipped, but any skip, or an empty
    // list, leaves the map unkept, so the second call fetches again.
    const Row rows[] = {
        {"numbers and texts",
         {QJsonObject{{"name", "A"}, {"percent", 76.749923706054687}}, QJsonObject{{"name", "B"}, {"percent", "12.5"}},
          QJsonObject{{"name", "A"}, {"percent", 3}}},
         {{"A", 3.0}, {"B", 12.5}},
         true},
        {"an entry without a name",
         {QJsonObject{{"name", "A"}, {"percent", "1"}}, QJsonObject{{"percent", "2"}}},
         {{"A", 1.0}},
         false},
        {"a percentage that is not a finite number",
         {QJsonObject{{"name", "A"}, {"percent", "nan"}}, QJsonObject{{"name", "B"}, {"percent", "inf"}},
          QJsonObject{{"name", "C"}, {"percent", "x"}}, QJsonObject{{"name", "D"}, {"percent", true}},
          QJsonObject{{"name", "E"}, {"percent", 4}}},
         {{"E", 4.0}},
         false},
        {"a name that is not a text", {QJsonObject{{"name", 7}, {"percent", 1}}, QStringLiteral("x")}, {}, false},
        {"an empty list", {}, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.clearRequests();
        server.on("GET", percentagesPath, FakeHttpAnswer::json(percentagesBody(row.entries)));
        const auto api = client();
        EXPECT_EQ(await(api->getGlobalAchievementPercentages(8930)), row.expected);
        // The game id goes out as the gameid query parameter.
        EXPECT_EQ(server.requests().first().queryValue(QStringLiteral("gameid")), QStringLiteral("8930"));
        EXPECT_EQ(await(api->getGlobalAchievementPercentages(8930)), row.expected);
        EXPECT_EQ(server.requests().size(), row.kept ? 1 : 2);
    }
}

TEST_F(PublicApiTest, PercentagesMissingFromTheAnswerGiveAnEmptyMapWithAWarning)
{
    // Without an achievementpercentages object, the call gives an empty map and logs one warning
    // instead of failing.
    server.on("GET", percentagesPath, FakeHttpAnswer::json(R"({"something":{}})"));
    const auto api = client();
    EXPECT_TRUE(await(api->getGlobalAchievementPercentages(5)).isEmpty());
    EXPECT_EQ(log.warnings(),
              QStringList{QStringLiteral("[publicapi] getGlobalAchievementPercentages(5): no percentages in the answer")});
}

TEST_F(PublicApiTest, OverlappingPercentageReadsShareOneRequestAndFailuresAreNotShared)
{
    // The held 503 makes both overlapping calls fail from one request. Only the later requests get
    // the good answer.
    server.once("GET", percentagesPath, FakeHttpAnswer::withStatus(503).held());
    server.on("GET", percentagesPath, FakeHttpAnswer::json(percentagesBody({QJsonObject{{"name", "A"}, {"percent", 1}}})));
    const auto api = client();

    auto first = api->getGlobalAchievementPercentages(1);
    auto second = api->getGlobalAchievementPercentages(1);
    ASSERT_TRUE(server.waitForRequests(1));
    server.release();
    EXPECT_TRUE(failureOfTask(std::move(first)));
    EXPECT_TRUE(failureOfTask(std::move(second)));
    EXPECT_EQ(server.requests().size(), 1);
    // The shared failure is logged once, not once per caller.
    EXPECT_EQ(log.warnings().size(), 1) << "one read, one warning";

    // The failure was not kept, so this call requests again and parses the 1 % for A.
    EXPECT_EQ(await(api->getGlobalAchievementPercentages(1)).value(QStringLiteral("A")), 1.0);
    EXPECT_EQ(server.requests().size(), 2);
}
