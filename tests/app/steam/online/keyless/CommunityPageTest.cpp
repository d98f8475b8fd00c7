/*
 * Tests for SteamCommunityPageClient, which turns a player's community stats page for one game
 * into a CommunityAnswer. The static checks feed text to classifyPage, responses to
 * classifyStatus, and Location values to checkRedirect, each through a table of rows. The fixtures
 * then run whole reads through readStatsPage against a local fake server, over plain http or over
 * https trusted through a test certificate authority. Those reads cover the request's query, one
 * followed redirect, cancellation, time-outs, undecodable or oversized bodies, and statuses
 * decided from the head while the body is slow or huge.
 */
#include "app/steam/online/SteamCommunityPageClient.h"
#include "engine/http/HttpsTrust.h"
#include "tests/app/steam/online/keyless/KeylessTestSupport.h"
#include "tests/support/StreamingHttpServer.h"
#include "tests/support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

// The account every parsed page is checked against; a stats page naming a different non-empty
// steamID64 is rejected.
const QString steamId = QStringLiteral("76561197985077150");
// The route the client requests for steamId and game 620; fake server answers are registered on
// it.
const QString pagePath = QStringLiteral("/profiles/76561197985077150/stats/620/");

// A stats page with the given envelope pieces and achievement elements.
QString statsPage(const QString& achievements, const QString& privacy = QStringLiteral("<privacyState>public</privacyState>"),
                  const QString& gameLink = QStringLiteral("https://steamcommunity.com/app/620"),
                  const QString& pageSteamId = steamId)
{
    // The placeholders are filled in the order of the arg call: privacy, then game link, then
    // player id, then the achievement block. Passing an empty privacy string drops the
    // privacyState element entirely.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><playerstats>
	%1
	<game><gameLink><![CDATA[%2]]></gameLink></game>
	<player><steamID64>%3</steamID64></player>
	%4
</playerstats>)")
        .arg(privacy, gameLink, pageSteamId, achievements);
}

// Builds one achievement element with closed as an attribute; extra is appended after apiname, for
// example an unlockTimestamp element.
QString achievement(const QString& apiName, const QString& closed, const QString& extra = {})
{
    return QStringLiteral(R"(<achievement closed="%1"><apiname><![CDATA[%2]]></apiname>%3</achievement>)")
        .arg(closed, apiName, extra);
}

// Joins the elements with no separator inside one achievements container.
QString listOf(const QStringList& achievements)
{
    return QStringLiteral("<achievements>") + achievements.join(QString()) + QStringLiteral("</achievements>");
}

// Classifies a body synchronously as the page for steamId and game 620, the same arguments the
// fixture reads use.
CommunityAnswer parse(const QString& body)
{
    return SteamCommunityPageClient::classifyPage(body, steamId, 620);
}

// A bare response carrying only a status and headers, with no body, for the status table.
HttpResponse answerWith(int status, HttpHeaders headers = {})
{
    HttpResponse response;
    response.status = status;
    response.headers = std::move(headers);
    return response;
}

} // namespace

// Each row pairs a body with the exact answer expected, so reasons and achievement lists are
// compared in full.
TEST(CommunityPage, ThePageBodyIsClassifiedByItsContent)
{
    struct Row {
        const char* name;
        QString body;
        CommunityAnswer expected;
    };
    // The first name is padded with blanks and its timestamp too, so the expected list shows both
    // are trimmed. The second has a timestamp that is not a number.
    const QString twoAchievements = listOf({achievement(QStringLiteral(" ach.one "), QStringLiteral("1"),
                                                        QStringLiteral("<unlockTimestamp> 1303772745 </unlockTimestamp>")),
                                            achievement(QStringLiteral("ACH_TWO"), QStringLiteral("0"),
                                                        QStringLiteral("<unlockTimestamp>soon</unlockTimestamp>"))});
    // " ach.one " becomes "ach.one" with unlock time 1303772745; "soon" yields no time rather than
    // failing the page.
    const QList<CommunityAchievement> two{{QStringLiteral("ach.one"), true, 1303772745},
                                          {QStringLiteral("ACH_TWO"), false, std::nullopt}};
    // The rows show these rules. privacyState must be exactly "public" (case-sensitive) or else
    // absent, which gives an unstated list. A blank achievements container means no achievements.
    // A missing container or an all-blank body is unusable. Challenge, login and maintenance pages
    // count as blocked. Other HTML is its own kind. A "try again later" error text is kept as the
    // reason.
    const Row rows[] = {
        {"a public list", statsPage(twoAchievements), CommunityPublicList{two}},
        {"a list without privacyState", statsPage(twoAchievements, QString()), CommunityUnstatedList{two}},
        {"friends only", statsPage(twoAchievements, QStringLiteral("<privacyState>friendsonly</privacyState>")),
         CommunityPrivate{}},
        {"Public is not public", statsPage(twoAchievements, QStringLiteral("<privacyState>Public</privacyState>")),
         CommunityPrivate{}},
        {"an empty container", statsPage(QStringLiteral("<achievements>\r\n\t</achievements>")), CommunityNoAchievements{}},
        {"no container", statsPage(QString()), CommunityUnusable{QStringLiteral("no <achievements> container")}},
        {"a body of blanks", QStringLiteral(" \r\n\t "), CommunityUnusable{QStringLiteral("empty body")}},
        {"a challenge page",
         QStringLiteral("\uFEFF \n<!DOCTYPE HTML><html><title>Just A MOMENT...</title></html>"),
         CommunityBlocked{QStringLiteral("challenge or login page")}},
        {"a login page", QStringLiteral("<html><a id=\"login_btn\" href=\"x\">"),
         CommunityBlocked{QStringLiteral("challenge or login page")}},
        {"maintenance", QStringLiteral("<html><body>Steam is undergoing maintenance</body></html>"),
         CommunityBlocked{QStringLiteral("challenge or login page")}},
        {"another HTML page", QStringLiteral("<!doctype html><html><body>Profile</body></html>"), CommunityHtmlPage{}},
        {"try again later", QStringLiteral("<response><error><![CDATA[Please Try Again Later.]]></error></response>"),
         CommunityTryLater{QStringLiteral("Please Try Again Later.")}},
        {"an error root", QStringLiteral("<error> This profile is <b>private</b>. </error>"),
         CommunityUnusable{QStringLiteral("error document: This profile is private.")}},
        {"another root", QStringLiteral("<gamesList><games/></gamesList>"),
         CommunityUnusable{QStringLiteral("unexpected root <gamesList>")}},
        {"another player", statsPage(twoAchievements, QString(), QStringLiteral("https://steamcommunity.com/app/620"),
                                     QStringLiteral("76561197960287930")),
         CommunityInvalid{QStringLiteral("envelope addressed to another player")}},
        {"an empty steamID64 passes", statsPage(twoAchievements, QString(), QStringLiteral("x/620"), QString()),
         CommunityUnstatedList{two}},
        {"another game", statsPage(twoAchievements, QString(), QStringLiteral("https://steamcommunity.com/app/440/")),
         CommunityInvalid{QStringLiteral("envelope is about another game")}},
        {"a game number beyond any app id",
         statsPage(twoAchievements, QString(), QStringLiteral("https://steamcommunity.com/app/99999999999999999999620")),
         CommunityInvalid{QStringLiteral("envelope is about another game")}},
        {"a gameLink without a number passes",
         statsPage(twoAchievements, QString(), QStringLiteral("https://steamcommunity.com/app/portal2")),
         CommunityUnstatedList{two}},
        {"a repeated API name in another case",
         statsPage(listOf({achievement(QStringLiteral("Ach_One"), QStringLiteral("1")),
                           achievement(QStringLiteral("ACH_ONE"), QStringLiteral("0"))})),
         CommunityInvalid{QStringLiteral("duplicate apiname \"ACH_ONE\"")}},
        {"no apiname", statsPage(listOf({QStringLiteral("<achievement closed=\"1\"><name>x</name></achievement>")})),
         CommunityInvalid{QStringLiteral("achievement without an apiname")}},
        {"a closed attribute with a blank",
         statsPage(listOf({achievement(QStringLiteral("A"), QStringLiteral("1 "))})),
         CommunityInvalid{QStringLiteral("achievement \"A\" has no readable closed state")}},
        {"a closed element is trimmed",
         statsPage(listOf({QStringLiteral("<achievement><apiname>A</apiname><closed> 1 </closed></achievement>")})),
         CommunityPublicList{{{QStringLiteral("A"), true, std::nullopt}}}},
        {"no closed state at all", statsPage(listOf({QStringLiteral("<achievement><apiname>A</apiname></achievement>")})),
         CommunityInvalid{QStringLiteral("achievement \"A\" has no readable closed state")}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(parse(row.body), row.expected) << row.name;
}

// Every body here must come back as CommunityInvalid whose reason starts with "malformed xml: ",
// never as another answer.
TEST(CommunityPage, MalformedXmlAndDocumentTypeDeclarationsAreInvalid)
{
    // In order: an unclosed element, a document type declaration with nested entity expansion, an
    // external SYSTEM reference, an undeclared entity, and plain text that is not XML.
    const QString bodies[] = {
        QStringLiteral("<playerstats><achievements></playerstats>"),
        QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE playerstats [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                       "\"&a;&a;&a;&a;&a;&a;&a;&a;\">]><playerstats><privacyState>&b;</privacyState></playerstats>"),
        QStringLiteral("<!DOCTYPE playerstats SYSTEM \"file:///etc/passwd\"><playerstats/>"),
        QStringLiteral("<playerstats><privacyState>&unknown;</privacyState></playerstats>"),
        QStringLiteral("Access is denied."),
    };
    for (const QString& body : bodies) {
        const CommunityAnswer answer = parse(body);
        const auto* invalid = std::get_if<CommunityInvalid>(&answer);
        // The message prints the answer actually received, so a wrong classification shows what it
        // was.
        ASSERT_TRUE(invalid) << body.toStdString() << " gave " << describeCommunityAnswer(answer).toStdString();
        EXPECT_TRUE(invalid->reason.startsWith(QStringLiteral("malformed xml: "))) << invalid->reason.toStdString();
    }
    // The five standard entities are read.
    const CommunityAnswer answer = parse(statsPage(
        listOf({QStringLiteral("<achievement closed=\"0\"><apiname>a&amp;b&lt;&gt;&quot;&apos;&#65;</apiname></achievement>")})));
    // The five named entities and the numeric reference &#65; all decode, giving the name
    // a&b<>"'A.
    EXPECT_EQ(answer, CommunityAnswer(CommunityPublicList{{{QStringLiteral("a&b<>\"'A"), false, std::nullopt}}}));
}

// Rows with std::nullopt are the statuses that leave the decision to the body, here 200 and 204.
TEST(CommunityPage, StatusesAreClassifiedBeforeTheBody)
{
    struct Row {
        int status;
        HttpHeaders headers;
        std::optional<CommunityAnswer> expected;
    };
    // Retry-After is matched by name without regard to case and trimmed, so " 120 " gives 120s. An
    // HTTP date, a negative value or a fraction gives no delay. 7200 and a value too big for an
    // integer are both capped at 3600s. Status 0, 408 and 503 are transient, while 401 and 403 are
    // blocked.
    const Row rows[] = {
        {401, {}, CommunityBlocked{QStringLiteral("http 401")}},
        {403, {}, CommunityBlocked{QStringLiteral("http 403")}},
        {404, {}, CommunityNotFound{}},
        {410, {}, CommunityNotFound{}},
        {429, {{QStringLiteral("Retry-After"), QStringLiteral(" 120 ")}}, CommunityRateLimited{120s}},
        {429, {{QStringLiteral("retry-after"), QStringLiteral("Wed, 21 Oct 2015 07:28:00 GMT")}}, CommunityRateLimited{}},
        {429, {{QStringLiteral("retry-after"), QStringLiteral("-5")}}, CommunityRateLimited{}},
        {429, {{QStringLiteral("retry-after"), QStringLiteral("1.5")}}, CommunityRateLimited{}},
        {429, {{QStringLiteral("retry-after"), QStringLiteral("7200")}}, CommunityRateLimited{3600s}},
        {429, {{QStringLiteral("retry-after"), QStringLiteral("99999999999999999999999")}}, CommunityRateLimited{3600s}},
        {429, {}, CommunityRateLimited{}},
        {200, {}, std::nullopt},
        {204, {}, std::nullopt},
        {408, {}, CommunityTransient{QStringLiteral("http 408")}},
        {503, {}, CommunityTransient{QStringLiteral("http 503")}},
        {0, {}, CommunityTransient{QStringLiteral("http 0")}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SteamCommunityPageClient::classifyStatus(answerWith(row.status, row.headers)), row.expected) << row.status;
}

// checkRedirect only decides where to go; it needs no server, so the client is built on a base URL
// that is never contacted.
TEST(CommunityPage, RedirectsAreFollowedOnlyWithinTheCommunityHostOverHttps)
{
    const auto client = std::make_shared<SteamCommunityPageClient>(std::make_unique<HttpClient>(QStringLiteral("https://steamcommunity.com")));
    // Relative locations are resolved against this path under the client's https base.
    const QUrl current(QStringLiteral("/profiles/1/stats/620/"));
    struct Row {
        std::optional<QString> location;
        RedirectDecision expected;
    };
    const auto follow = [](const char* target) { return RedirectFollow{QUrl(QString::fromLatin1(target))}; };
    const auto invalid = [](const QString& reason) { return RedirectStop{CommunityInvalid{reason}}; };
    // A missing or empty location and a scheme other than https are rejected first. Only
    // steamcommunity.com and its subdomains pass, so a lookalike suffix or prefix host fails, as
    // does a protocol-relative location. The host is lowercased. Any target path containing login
    // stops as blocked. A bare query replaces the current query on the current path.
    const Row rows[] = {
        {std::nullopt, invalid(QStringLiteral("redirect without a location"))},
        {QString(), invalid(QStringLiteral("redirect without a location"))},
        {QStringLiteral("http://steamcommunity.com/profiles/1/stats/620/"), invalid(QStringLiteral("redirect left https"))},
        {QStringLiteral("https://evil.example/x"), invalid(QStringLiteral("redirect left steam: evil.example"))},
        {QStringLiteral("https://steamcommunity.com.evil.example/"),
         invalid(QStringLiteral("redirect left steam: steamcommunity.com.evil.example"))},
        {QStringLiteral("https://notsteamcommunity.com/"), invalid(QStringLiteral("redirect left steam: notsteamcommunity.com"))},
        {QStringLiteral("//evil.example/profiles/1/"), invalid(QStringLiteral("redirect left steam: evil.example"))},
        {QStringLiteral("https://STORE.SteamCommunity.com/x?a=1"), follow("https://store.steamcommunity.com/x?a=1")},
        {QStringLiteral("/login/home/?goto=x"), RedirectStop{CommunityBlocked{QStringLiteral("redirected to login")}}},
        {QStringLiteral("https://steamcommunity.com/id/x/login"), RedirectStop{CommunityBlocked{QStringLiteral("redirected to login")}}},
        {QStringLiteral("?tab=achievements"), follow("https://steamcommunity.com/profiles/1/stats/620/?tab=achievements")},
        {QStringLiteral("/id/gutomaia/stats/620/"), follow("https://steamcommunity.com/id/gutomaia/stats/620/")},
    };
    for (const Row& row : rows)
        EXPECT_EQ(client->checkRedirect(current, row.location), row.expected) << row.location.value_or("(none)").toStdString();
}

namespace {

// Captures log lines so tests can count debugs, warnings and errors, and holds the fake server
// that the two derived fixtures create.
struct CommunityReadTest : ::testing::Test {
    CapturedLog log;
    std::unique_ptr<FakeHttpServer> server;

    // Each client gets a cache-buster generator fixed to "cb1", so the cb query value can be
    // asserted exactly.
    std::shared_ptr<SteamCommunityPageClient> client(HttpClientOptions options = roomForHandshakes())
    {
        return std::make_shared<SteamCommunityPageClient>(clientOf(*server, options), [] { return QStringLiteral("cb1"); });
    }
    // Runs one full read of steamId and game 620 and waits for its answer; a token cancels it.
    CommunityAnswer read(const std::shared_ptr<SteamCommunityPageClient>& page, std::optional<CancelToken> cancel = std::nullopt)
    {
        return await(page->readStatsPage(steamId, 620, std::move(cancel)));
    }
};

// The trust store is installed before the https server is built and removed in TearDown, so the
// test authority stays trusted only for these tests.
struct CommunityHttpsReadTest : CommunityReadTest {
    void SetUp() override
    {
        HttpsTrust::install(HttpsTrust::fromCertificates({TestCertificateAuthority::shared().caCertificate()}, false));
        server = std::make_unique<FakeHttpServer>(FakeHttpServer::Scheme::https);
    }
    void TearDown() override { HttpsTrust::uninstall(); }
};

// Plain http server: any redirect from it resolves to an http target and is rejected as leaving
// https.
struct CommunityHttpReadTest : CommunityReadTest {
    void SetUp() override { server = std::make_unique<FakeHttpServer>(); }
};

} // namespace

// One read sends exactly one request, with xml=1 and cb set from the generator.
TEST_F(CommunityHttpReadTest, OneReadIsOneRequestForTheXmlPageWithTheCacheBuster)
{
    const QString page = statsPage(listOf({achievement(QStringLiteral("A"), QStringLiteral("1"))}));
    server->on("GET", pagePath, FakeHttpAnswer::text(page.toUtf8()));
    EXPECT_EQ(read(client()), CommunityAnswer(CommunityPublicList{{{QStringLiteral("A"), true, std::nullopt}}}));
    ASSERT_EQ(server->requests().size(), 1);
    const RecordedHttpRequest& request = server->requests().first();
    EXPECT_EQ(request.path, pagePath);
    EXPECT_EQ(request.queryValue(QStringLiteral("xml")), QStringLiteral("1"));
    EXPECT_EQ(request.queryValue(QStringLiteral("cb")), QStringLiteral("cb1"));

    // A Steam id that holds URL syntax stays one path segment, escaped once. The route
    // answers something no unrouted path does, so only the exact path reads as it.
    struct Row {
        QString steamId;
        QString arrives;
    };
    // "?" and "#" must not start a query or fragment, and "%20" must not be decoded, so each id
    // arrives as literal path text.
    const Row rows[] = {
        {QStringLiteral("7656?x=1#y"), QStringLiteral("/profiles/7656?x=1#y/stats/620/")},
        {QStringLiteral("a b%20c"), QStringLiteral("/profiles/a b%20c/stats/620/")},
    };
    for (const Row& row : rows) {
        // Only the exact expected path answers 403, so a blocked answer proves the request reached
        // that path.
        server->on("GET", row.arrives, FakeHttpAnswer::withStatus(403));
        const auto odd = client();
        EXPECT_EQ(await(odd->readStatsPage(row.steamId, 620)), CommunityAnswer(CommunityBlocked{QStringLiteral("http 403")}))
            << row.steamId.toStdString();
        EXPECT_EQ(server->requests().last().path, row.arrives);
        // No x parameter shows the "?x=1" in the id was not sent as a query.
        EXPECT_EQ(server->requests().last().queryValue(QStringLiteral("x")), std::nullopt);
    }
}

// The worker-read answer must equal both the expected list and a direct classifyPage of the same
// text.
TEST_F(CommunityHttpReadTest, ALargePageIsReadInAWorkerToTheSameAnswer)
{
    QStringList elements;
    QList<CommunityAchievement> expected;
    // Odd indexes are closed and even ones open, so the expected list alternates, for example
    // ACH_0 open and ACH_1 closed.
    for (int i = 0; i < 6000; ++i) {
        const QString apiName = QStringLiteral("ACH_%1").arg(i);
        elements << achievement(apiName, i % 2 ? QStringLiteral("1") : QStringLiteral("0"));
        expected.append(CommunityAchievement{apiName, i % 2 == 1, std::nullopt});
    }
    const QString page = statsPage(listOf(elements));
    // Guards that the generated page is really larger than 256 KiB.
    ASSERT_GT(page.size(), 256 * 1024);
    server->on("GET", pagePath, FakeHttpAnswer::text(page.toUtf8()));
    EXPECT_EQ(read(client()), CommunityAnswer(CommunityPublicList{expected}));
    EXPECT_EQ(read(client()), parse(page));
}

// The server holds its answer, so the read can only end by cancellation or time-out.
TEST_F(CommunityHttpReadTest, CancellationAndTimeOutAreToldApart)
{
    server->on("GET", pagePath, FakeHttpAnswer::text("<playerstats/>").held());
    CancelToken cancelled;
    // A token cancelled before the read starts yields CommunityCancelled without sending any
    // request.
    cancelled.cancel();
    EXPECT_EQ(read(client(), cancelled), CommunityAnswer(CommunityCancelled{}));
    EXPECT_TRUE(server->requests().isEmpty());

    CancelToken later;
    // Cancelled only after the request has reached the server, so cancellation mid-flight is
    // covered too.
    auto reading = client()->readStatsPage(steamId, 620, later);
    ASSERT_TRUE(server->waitForRequests(1));
    later.cancel();
    EXPECT_EQ(await(std::move(reading)), CommunityAnswer(CommunityCancelled{}));
    // Both cancellations log one debug line each and no warning, unlike the time-out below.
    EXPECT_EQ(log.debugs().count(QStringLiteral("[community] read(620) cancelled")), 2);
    EXPECT_TRUE(log.warnings().isEmpty());

    HttpClientOptions quick = roomForHandshakes();
    // With a 300 ms receive limit the held answer times out as a transient failure. Exactly one
    // warning is logged, and it ends with the answer's reason.
    quick.receiveTimeout = 300ms;
    const CommunityAnswer timedOut = read(client(quick));
    const auto* transient = std::get_if<CommunityTransient>(&timedOut);
    ASSERT_TRUE(transient) << describeCommunityAnswer(timedOut).toStdString();
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_EQ(log.warnings().first(), QStringLiteral("[community] read(620) transport failure: ") + transient->reason);
    // Lets the held answers go before the fixture ends.
    server->release();
}

TEST_F(CommunityHttpReadTest, AnUndecodableBodyIsInvalidAndLoggedAsAnError)
{
    // The bytes FF FE are not valid UTF-8, so decoding the body fails.
    server->on("GET", pagePath, FakeHttpAnswer::text("<playerstats>\xff\xfe</playerstats>"));
    const CommunityAnswer answer = read(client());
    EXPECT_TRUE(std::holds_alternative<CommunityInvalid>(answer)) << describeCommunityAnswer(answer).toStdString();
    // This failure is logged as an error, not as a warning.
    EXPECT_EQ(log.errors(), QStringList{QStringLiteral("[community] read(620) errored")});
}

// Over https, a relative redirect on the community host is followed.
TEST_F(CommunityHttpsReadTest, OneRedirectIsFollowedWithTheSameCacheBuster)
{
    const QString page = statsPage(listOf({achievement(QStringLiteral("A"), QStringLiteral("0"))}));
    // The location has an escaped space and its own xml=0 and cb=old values. The server records
    // the decoded path, and the client replaces both values in the followed request.
    server->on("GET", pagePath, FakeHttpAnswer::redirect(302, "/id/guto%20maia/stats/620/?tab=achievements&xml=0&cb=old"));
    server->on("GET", QStringLiteral("/id/guto maia/stats/620/"), FakeHttpAnswer::text(page.toUtf8()));

    EXPECT_EQ(read(client()), CommunityAnswer(CommunityPublicList{{{QStringLiteral("A"), false, std::nullopt}}}));
    ASSERT_EQ(server->requests().size(), 2);
    const RecordedHttpRequest& followed = server->requests().last();
    // Expected query: cb from the generator, tab kept from the location, and xml forced to 1.
    EXPECT_EQ(followed.query, (QList<std::pair<QString, QString>>{{QStringLiteral("cb"), QStringLiteral("cb1")},
                                                                 {QStringLiteral("tab"), QStringLiteral("achievements")},
                                                                 {QStringLiteral("xml"), QStringLiteral("1")}}));
}

TEST_F(CommunityHttpsReadTest, ARedirectWhoseBodyIsNotTextIsStillFollowed)
{
    const QString page = statsPage(listOf({achievement(QStringLiteral("A"), QStringLiteral("1"))}));
    FakeHttpAnswer moved = FakeHttpAnswer::redirect(302, "/id/gutomaia/stats/620/");
    // The redirect's body is not valid UTF-8; it is never decoded, so no error is logged and the
    // redirect still proceeds.
    moved.body = QByteArray("\xff\xfe<html>moved</html>");
    server->on("GET", pagePath, moved);
    server->on("GET", QStringLiteral("/id/gutomaia/stats/620/"), FakeHttpAnswer::text(page.toUtf8()));

    EXPECT_EQ(read(client()), CommunityAnswer(CommunityPublicList{{{QStringLiteral("A"), true, std::nullopt}}}));
    EXPECT_EQ(server->requests().size(), 2);
    EXPECT_TRUE(log.errors().isEmpty());
}

// Each refused redirect stops after the first request. The last row follows one hop to the
// server's own address, and the second redirect there ends the read as a redirect chain after two
// requests.
TEST_F(CommunityHttpsReadTest, RedirectsThatLeadAwayStopTheRead)
{
    struct Row {
        QByteArray location;
        CommunityAnswer expected;
        int requests;
    };
    // The https fake server's own base URL, used to build an absolute redirect back to it.
    const QByteArray selfAddress = server->baseUrl().toUtf8();
    const Row rows[] = {
        {"/login/home/?goto=profiles", CommunityBlocked{QStringLiteral("redirected to login")}, 1},
        {"https://evil.example" + pagePath.toUtf8(), CommunityInvalid{QStringLiteral("redirect left steam: evil.example")}, 1},
        {"http://127.0.0.1/x", CommunityInvalid{QStringLiteral("redirect left https")}, 1},
        {"", CommunityInvalid{QStringLiteral("redirect without a location")}, 1},
        {selfAddress + "/again/", CommunityInvalid{QStringLiteral("redirect chain")}, 2},
    };
    // This route redirects to itself, so following it would never end.
    server->on("GET", QStringLiteral("/again/"), FakeHttpAnswer::redirect(301, "/again/"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.location.toStdString());
        server->clearRequests();
        // An empty location row sends a 302 with no Location header at all.
        server->on("GET", pagePath, row.location.isEmpty() ? FakeHttpAnswer::withStatus(302) : FakeHttpAnswer::redirect(302, row.location));
        EXPECT_EQ(read(client()), row.expected);
        EXPECT_EQ(server->requests().size(), row.requests);
    }
}

// Each answer announces a 200 MB Content-Length. The non-200 statuses and the redirects must be
// decided from the head without a size failure, and without a warning.
TEST_F(CommunityHttpsReadTest, TheStatusDecidesBeforeABodyTooLargeToRead)
{
    const QString page = statsPage(listOf({achievement(QStringLiteral("A"), QStringLiteral("1"))}));
    server->on("GET", QStringLiteral("/id/gutomaia/stats/620/"), FakeHttpAnswer::text(page.toUtf8()));
    const QByteArray announced = "209715200"; // 200 MB, more than any page may be
    struct Row {
        FakeHttpAnswer answer;
        CommunityAnswer expected;
        int requests;
    };
    // The last row follows a redirect despite the announced length and reads the page from the
    // second route.
    const Row rows[] = {
        {FakeHttpAnswer::withStatus(429, "busy").withHeader("retry-after", "120").withHeader("content-length", announced),
         CommunityRateLimited{120s}, 1},
        {FakeHttpAnswer::withStatus(503, "down").withHeader("content-length", announced),
         CommunityTransient{QStringLiteral("http 503")}, 1},
        {FakeHttpAnswer::withStatus(403, "no").withHeader("content-length", announced),
         CommunityBlocked{QStringLiteral("http 403")}, 1},
        {FakeHttpAnswer::redirect(302, "/login/home/").withHeader("content-length", announced),
         CommunityBlocked{QStringLiteral("redirected to login")}, 1},
        {FakeHttpAnswer::redirect(302, "/id/gutomaia/stats/620/").withHeader("content-length", announced),
         CommunityPublicList{{{QStringLiteral("A"), true, std::nullopt}}}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(describeCommunityAnswer(row.expected).toStdString());
        server->clearRequests();
        // Clears captured lines so each row's warning check sees only its own read.
        log.sink->clear();
        server->on("GET", pagePath, row.answer);
        EXPECT_EQ(read(client()), row.expected);
        EXPECT_EQ(server->requests().size(), row.requests);
        EXPECT_TRUE(log.warnings().isEmpty());
    }

    // A page that is read but too large stays a transport failure.
    log.sink->clear();
    // A 200 answer is read, so the announced length fails it as transient with a reason mentioning
    // bytes and one warning.
    server->on("GET", pagePath, FakeHttpAnswer::text(page.toUtf8()).withHeader("content-length", announced));
    const CommunityAnswer large = read(client());
    const auto* transient = std::get_if<CommunityTransient>(&large);
    ASSERT_TRUE(transient) << describeCommunityAnswer(large).toStdString();
    EXPECT_TRUE(transient->reason.contains(QLatin1String("bytes"))) << transient->reason.toStdString();
    EXPECT_EQ(log.warnings().size(), 1);
}

// With a 1500 ms limit on the whole exchange, each status must be classified from the head before
// the slow body finishes, whether the body is chunked, has a length or has neither.
TEST_F(CommunityHttpReadTest, TheStatusDecidesAtTheHeadHoweverItsBodyComes)
{
    const QString page = statsPage(listOf({achievement(QStringLiteral("A"), QStringLiteral("1"))}));
    server->on("GET", QStringLiteral("/id/gutomaia/stats/620/"), FakeHttpAnswer::text(page.toUtf8()));
    // Bodies that would take minutes, far past the whole-exchange limit of this client.
    const QByteArray slowBody(60, '.');
    struct Row {
        FakeHttpAnswer answer;
        CommunityAnswer expected;
        int requests;
    };
    const Row rows[] = {
        {FakeHttpAnswer::text(slowBody, 429).withHeader("retry-after", "120").chunked().trickled(60, 2000),
         CommunityRateLimited{120s}, 1},
        {FakeHttpAnswer::text(slowBody, 429).withHeader("retry-after", "120").trickled(60, 2000),
         CommunityRateLimited{120s}, 1},
        {FakeHttpAnswer::text(slowBody, 403).chunked().trickled(60, 2000), CommunityBlocked{QStringLiteral("http 403")}, 1},
        {FakeHttpAnswer::text(slowBody, 503).withoutLength().trickled(60, 2000), CommunityTransient{QStringLiteral("http 503")}, 1},
        // This server is plain http: any redirect is one that leaves https.
        {FakeHttpAnswer::redirect(302, "/login/home/").withoutLength().trickled(60, 2000),
         CommunityInvalid{QStringLiteral("redirect left https")}, 1},
    };
    HttpClientOptions options = roomForHandshakes();
    // Far shorter than the trickled bodies take, so a read that waited for them would time out as
    // transient and log a warning.
    options.totalTimeout = 1500ms;
    for (const Row& row : rows) {
        SCOPED_TRACE(describeCommunityAnswer(row.expected).toStdString());
        FakeHttpAnswer answer = row.answer;
        // The redirect row carries no body of its own, so it gets the same slow body as the
        // others.
        if (answer.body.isEmpty())
            answer.body = slowBody;
        server->clearRequests();
        log.sink->clear();
        server->on("GET", pagePath, answer);
        EXPECT_EQ(read(client(options)), row.expected);
        EXPECT_EQ(server->requests().size(), row.requests);
        EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join(QLatin1Char('\n')).toStdString();
    }

    // A body of hundreds of megabytes, chunked, sent as fast as the machine allows.
    StreamingHttpServer flood({429, {{"retry-after", "120"}}, StreamingHttpServer::Framing::chunked, 200 * 1024 * 1024});
    auto flooded = std::make_shared<SteamCommunityPageClient>(std::make_unique<HttpClient>(flood.baseUrl(), options),
                                                              [] { return QStringLiteral("cb1"); });
    // The read ends as rate limited after one request, and the server sends under 32 MiB of body,
    // so the client stops taking the body once the head decides.
    EXPECT_EQ(read(flooded), CommunityAnswer(CommunityRateLimited{120s}));
    EXPECT_EQ(flood.requestCount(), 1);
    EXPECT_LT(flood.bodyBytesSent(), 32 * 1024 * 1024);
}
