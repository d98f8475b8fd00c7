/*
 * Tests the token path for proxied requests: minting one token over "POST /session", caching and
 * sharing it, attaching it as a bearer header, and resending once after a refusal. The
 * ProxySessionTest fixture builds a ProxySessionService over the fake server, and on request wraps
 * it in a proxy HttpClient whose route under test is "/data". Timing is driven by the virtual
 * clock and by "held" answers that the fake server keeps back until release(), so concurrent
 * callers can be lined up while a mint is still in flight. A test calls serveTokens before
 * anything mints, and makeProxy before any get.
 */
#include "app/core/InstallationIdStore.h"
#include "app/core/ServiceLocator.h"
#include "app/steam/online/ApiHttpClient.h"
#include "app/steam/online/ProxySessionClient.h"
#include "app/steam/online/ProxySessionInterceptor.h"
#include "app/steam/online/ProxySessionService.h"
#include "app/steam/online/ProxySessionUnavailable.h"
#include "app/steam/online/SteamClients.h"
#include "engine/state/Container.h"
#include "tests/app/steam/online/webapi/OnlineTestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {


// Helpers share `sessions` and `proxy`; `proxy` stays null until makeProxy runs, so startGet, get
// and failedGet need it first.
class ProxySessionTest : public OnlineTest {
protected:
    // The lambda captures the shared client, so the client stays alive for as long as the service
    // keeps the lambda. The installation id is fixed at "inst-1".
    std::shared_ptr<ProxySessionService> makeService()
    {
        auto client = std::make_shared<ProxySessionClient>(createApiHttpClient(server.baseUrl()));
        return std::make_shared<ProxySessionService>(
            [client](QString id, QString steamId) { return client->requestSessionToken(std::move(id), std::move(steamId)); },
            QStringLiteral("inst-1"));
    }

    // Blocks until the service's coroutine ends; tests expect nullopt for an empty steam id, a
    // failed mint and a mint that ran out of time.
    std::optional<QString> tokenFor(ProxySessionService& service, const QString& steamId)
    {
        return await(service.tokenForSteamId(steamId));
    }

    // A proxy client over a fresh service, with "/data" as the route under test.
    void makeProxy()
    {
        // Each call replaces the service, so every call starts from an empty token cache; the
        // refusal-case loop relies on this.
        sessions = makeService();
        proxy = createProxyHttpClient(sessions, server.baseUrl());
    }

    // An empty steam id adds no "steamid" query, which the interceptor treats as a request to send
    // without a token. The task starts on construction, so two calls put two requests in flight
    // before either is awaited.
    Started<HttpResponse> startGet(const QString& steamId)
    {
        HttpRequest request = HttpRequest::get(QStringLiteral("/data"));
        if (!steamId.isEmpty())
            request.query.insert(QStringLiteral("steamid"), steamId);
        return Started<HttpResponse>(proxy->send(std::move(request)));
    }

    HttpResponse get(const QString& steamId) { return startGet(steamId).result(); }

    // Returns the HttpFailure that get threw, or nullopt if the request succeeded; exceptions of
    // other types propagate to the test.
    std::optional<HttpFailure> failedGet(const QString& steamId)
    {
        try {
            get(steamId);
        } catch (const HttpFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }

    // One entry per recorded "GET /data", in arrival order; "(none)" marks a request that carried
    // no authorization header.
    QList<QByteArray> authorizationsSent() const
    {
        QList<QByteArray> sent;
        for (const RecordedHttpRequest& request : server.requestsTo("GET", QStringLiteral("/data")))
            sent.append(request.header("authorization").value_or(QByteArray("(none)")));
        return sent;
    }

    std::shared_ptr<ProxySessionService> sessions;
    std::unique_ptr<HttpClient> proxy;
};

// --- the "/session" request -------------------------------------------------------

TEST_F(ProxySessionTest, SessionRequestSendsTheIdsInTheirOrder)
{
    // The virtual clock does not move during the call, so the expiry must equal now plus exactly
    // 3600 × 1000 ms.
    serveTokens(3600);
    ProxySessionClient client(createApiHttpClient(server.baseUrl()));
    const ProxySessionToken token = await(client.requestSessionToken(QStringLiteral("inst-1"), steamA));

    const auto requests = server.requestsTo("POST", QStringLiteral("/session"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].body, QByteArray(R"({"installation_id":"inst-1","steamid":"76561198046174695"})"));
    EXPECT_EQ(requests[0].header("content-type"), QByteArray("application/json"));
    EXPECT_FALSE(requests[0].header("authorization"));
    EXPECT_EQ(token.accessToken, QStringLiteral("tok-1"));
    EXPECT_EQ(token.expiresAt.toMSecsSinceEpoch(), clock.nowMs() + 3600 * 1000);
}

// One answer of "/session" and what reading it must yield.
struct SessionAnswerCase {
    const char* name;
    FakeHttpAnswer answer;
    // Set: the token expires this many seconds after now. Unset: the call must throw
    // ProxySessionUnavailable and log exactly one line at `level`.
    std::optional<qint64> lifetimeSeconds; // none: the mint fails
    LogLevel level = LogLevel::warning;
    // Empty means the text varies, so only the "did not answer" prefix is checked.
    const char* line = "";
};

TEST_F(ProxySessionTest, SessionAnswersAreReadStrictly)
{
    // Worked cases: 59.9 s is truncated to 59, 1e300 is rejected as out of range, and 201 counts
    // as failure just like 500. Status failures log a warning while unreadable bodies log an
    // error.
    const std::vector<SessionAnswerCase> cases = {
        {"whole seconds", FakeHttpAnswer::json(R"({"access_token":"tok-a","expires_in":600,"scope":"x"})"), 600},
        {"a fraction is dropped", FakeHttpAnswer::json(R"({"access_token":"tok-a","expires_in":59.9})"), 59},
        {"zero", FakeHttpAnswer::json(R"({"access_token":"tok-a","expires_in":0})"), 0},
        {"201 is not accepted", FakeHttpAnswer::json(R"({"access_token":"tok-a","expires_in":600})", 201), std::nullopt,
         LogLevel::warning, "[proxy-session] /session did not answer: POST /session: status 201"},
        {"500", FakeHttpAnswer::withStatus(500), std::nullopt, LogLevel::warning,
         "[proxy-session] /session did not answer: POST /session: status 500"},
        {"expires_in as text", FakeHttpAnswer::json(R"({"access_token":"tok-a","expires_in":"600"})"), std::nullopt,
         LogLevel::error, "[proxy-session] could not read /session"},
        {"empty token", FakeHttpAnswer::json(R"({"access_token":"","expires_in":600})"), std::nullopt, LogLevel::error,
         "[proxy-session] could not read /session"},
        {"no token", FakeHttpAnswer::json(R"({"expires_in":600})"), std::nullopt, LogLevel::error,
         "[proxy-session] could not read /session"},
        {"lifetime out of range", FakeHttpAnswer::json(R"({"access_token":"tok-a","expires_in":1e300})"), std::nullopt,
         LogLevel::error, "[proxy-session] could not read /session"},
        {"an array", FakeHttpAnswer::json(R"([1])"), std::nullopt, LogLevel::error, "[proxy-session] could not read /session"},
        {"not JSON", FakeHttpAnswer::text("tok-a"), std::nullopt, LogLevel::error, "[proxy-session] could not read /session"},
        {"dropped connection", FakeHttpAnswer::dropped(), std::nullopt, LogLevel::warning, ""},
    };
    for (const SessionAnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server and a cleared log, so one case's answer or log line cannot
        // leak into the count of the next.
        FakeHttpServer session;
        session.on("POST", QStringLiteral("/session"), c.answer);
        logSink->clear();
        ProxySessionClient client(createApiHttpClient(session.baseUrl()));
        try {
            const ProxySessionToken token = await(client.requestSessionToken(QStringLiteral("inst-1"), steamA));
            // Reaching here with no lifetime means a case that should fail succeeded; the ASSERT
            // stops the whole test, not only this case.
            ASSERT_TRUE(c.lifetimeSeconds);
            EXPECT_EQ(token.accessToken, QStringLiteral("tok-a"));
            EXPECT_EQ(token.expiresAt.toMSecsSinceEpoch(), clock.nowMs() + *c.lifetimeSeconds * 1000);
        } catch (const ProxySessionUnavailable& unavailable) {
            EXPECT_FALSE(c.lifetimeSeconds);
            // The message is only the class name, so nothing from the body, such as the "tok-a" of
            // the non-JSON case, reaches a log line that TearDown scans.
            EXPECT_STREQ(unavailable.what(), "ProxySessionUnavailable");
            const QStringList lines = logSink->messages(c.level);
            ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
            if (*c.line) {
                EXPECT_EQ(lines[0], QString::fromUtf8(c.line));
            } else {
                EXPECT_TRUE(lines[0].startsWith(QLatin1String("[proxy-session] /session did not answer: ")));
            }
        }
    }
}

// --- the token cache ---------------------------------------------------------------

TEST_F(ProxySessionTest, CachedTokenIsReusedOnlyWhileMoreThan300sRemain)
{
    // With a 600 s lifetime: after 299 s, 301 s remain and tok-1 is reused; after 300 s, exactly
    // 300 remain, which is not more than 300, so tok-2 is minted.
    serveTokens(600);
    auto service = makeService();
    EXPECT_EQ(tokenFor(*service, steamA), QStringLiteral("tok-1"));
    clock.advance(299s);
    EXPECT_EQ(tokenFor(*service, steamA), QStringLiteral("tok-1"));
    clock.advance(1s); // exactly 300 s left
    EXPECT_EQ(tokenFor(*service, steamA), QStringLiteral("tok-2"));
    EXPECT_EQ(sessionCalls(), 2);
    EXPECT_EQ(service->cachedToken()->accessToken, QStringLiteral("tok-2"));
}

TEST_F(ProxySessionTest, TokenWithoutLifetimeIsCachedButNeverReused)
{
    // A lifetime of 0 leaves 0 s, never more than 300, so each call mints even though the token is
    // kept in the cache.
    serveTokens(0);
    auto service = makeService();
    EXPECT_EQ(tokenFor(*service, steamA), QStringLiteral("tok-1"));
    EXPECT_EQ(service->cachedToken()->accessToken, QStringLiteral("tok-1"));
    EXPECT_EQ(tokenFor(*service, steamA), QStringLiteral("tok-2"));
    EXPECT_EQ(sessionCalls(), 2);
}

// The cache holds a single slot: asking for B replaces A's token, and going back to A mints tok-3
// instead of reusing tok-1.
TEST_F(ProxySessionTest, OneTokenIsCachedWhateverItsSteamId)
{
    serveTokens();
    auto service = makeService();
    EXPECT_EQ(tokenFor(*service, steamA), QStringLiteral("tok-1"));
    EXPECT_EQ(tokenFor(*service, steamB), QStringLiteral("tok-2"));
    EXPECT_EQ(service->cachedSteamId(), steamB);
    EXPECT_EQ(tokenFor(*service, steamA), QStringLiteral("tok-3"));
    const auto requests = server.requestsTo("POST", QStringLiteral("/session"));
    ASSERT_EQ(requests.size(), 3);
    EXPECT_TRUE(requests[1].body.contains(steamB.toUtf8()));
}

TEST_F(ProxySessionTest, FailedMintLeavesTheCacheAsItWas)
{
    // The once answer takes precedence over the "on" handler for the next "/session" request only,
    // so only B's mint fails.
    serveTokens();
    auto service = makeService();
    EXPECT_EQ(tokenFor(*service, steamA), QStringLiteral("tok-1"));
    server.once("POST", QStringLiteral("/session"), FakeHttpAnswer::withStatus(503));

    EXPECT_EQ(tokenFor(*service, steamB), std::nullopt);
    EXPECT_EQ(service->cachedSteamId(), steamA);
    EXPECT_EQ(service->cachedToken()->accessToken, QStringLiteral("tok-1"));
    EXPECT_TRUE(logged(LogLevel::warning, QStringLiteral("[proxy-session] could not mint a token: ProxySessionUnavailable")));
    // No mint stays marked as running after a failure, so a later call for B can try again.
    EXPECT_FALSE(service->isMinting(steamB));
}

TEST_F(ProxySessionTest, EmptySteamIdGetsNoTokenAndNoMint)
{
    // An empty id is answered locally, without reaching the server.
    serveTokens();
    auto service = makeService();
    EXPECT_EQ(tokenFor(*service, QString()), std::nullopt);
    EXPECT_EQ(sessionCalls(), 0);
}

TEST_F(ProxySessionTest, ConcurrentCallersShareOneMint)
{
    serveTokens();
    // The held answer lets both callers start while the one mint is still open; waitForRequests
    // makes sure the POST has arrived before isMinting is checked.
    server.once("POST", QStringLiteral("/session"), FakeHttpAnswer::json(R"({"access_token":"tok-x","expires_in":3600})").held());
    auto service = makeService();
    Started<std::optional<QString>> first(service->tokenForSteamId(steamA));
    Started<std::optional<QString>> second(service->tokenForSteamId(steamA));
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(service->isMinting(steamA));
    server.release();
    EXPECT_EQ(first.result(), QStringLiteral("tok-x"));
    EXPECT_EQ(second.result(), QStringLiteral("tok-x"));
    EXPECT_EQ(sessionCalls(), 1);
    EXPECT_FALSE(service->isMinting(steamA));
}

// The log line gives the limit as 15000 ms. The clock stops 1 ms short and the loop runs events,
// so any timer that fired too early would already have ended the mint.
TEST_F(ProxySessionTest, AMintThatTakesTooLongEndsWithoutATokenAndALogLine)
{
    serveTokens();
    // A session server that holds its answer (as one that trickles it would).
    server.once("POST", QStringLiteral("/session"), FakeHttpAnswer::json(R"({"access_token":"tok-late","expires_in":3600})").held());
    auto service = makeService();
    Started<std::optional<QString>> waiting(service->tokenForSteamId(steamA));
    ASSERT_TRUE(server.waitForRequests(1));
    clock.advance(ProxySessionService::mintTimeLimit - 1ms);
    runEventsFor(20);
    EXPECT_TRUE(service->isMinting(steamA));
    clock.advance(1ms);

    // Only the final millisecond reaches the limit, which ends the wait with no token.
    EXPECT_EQ(waiting.result(), std::nullopt);
    EXPECT_FALSE(service->isMinting(steamA));
    EXPECT_FALSE(service->cachedToken());
    EXPECT_TRUE(logged(LogLevel::warning, QStringLiteral("[proxy-session] could not mint a token: no answer within 15000 ms")));

    // The late answer is dropped; the next request mints afresh.
    server.release();
    // Gives the late answer time to arrive and be cached, which must not happen.
    runEventsFor(50);
    EXPECT_FALSE(service->cachedToken());
    // The held answer came from the once handler and did not bump `minted`, so the fresh mint is
    // tok-1.
    EXPECT_EQ(tokenFor(*service, steamA), QStringLiteral("tok-1"));
}

// Only the options are read and no request is sent, so the port-9 address is never contacted.
TEST(ApiHttpClient, EveryRequestIsBoundedInTimeAndSize)
{
    const std::unique_ptr<HttpClient> client = createApiHttpClient(QStringLiteral("http://127.0.0.1:9"));
    const HttpClientOptions& options = client->options();
    EXPECT_EQ(options.connectTimeout, 8s);
    EXPECT_EQ(options.receiveTimeout, 8s);
    EXPECT_EQ(options.totalTimeout, 30s);
    for (const HttpResponseType type : {HttpResponseType::json, HttpResponseType::text, HttpResponseType::bytes})
        EXPECT_EQ(options.bodyLimits.forType(type), 16 * 1024 * 1024);
}

// --- the interceptor -------------------------------------------------------------

TEST_F(ProxySessionTest, RequestsCarryTheTokenOfTheirSteamId)
{
    // Two requests for the same id share one mint and send the same bearer token.
    serveTokens();
    server.on("GET", QStringLiteral("/data"), FakeHttpAnswer::json(R"({"ok":true})"));
    makeProxy();
    EXPECT_EQ(get(steamA).status, 200);
    EXPECT_EQ(get(steamA).status, 200);
    EXPECT_EQ(authorizationsSent(), (QList<QByteArray>{"Bearer tok-1", "Bearer tok-1"}));
    EXPECT_EQ(sessionCalls(), 1);
}

// Exactly one debug line is expected for the request that names no steam id.
TEST_F(ProxySessionTest, RequestWithoutSteamIdGoesOutUnauthenticated)
{
    serveTokens();
    server.on("GET", QStringLiteral("/data"), FakeHttpAnswer::json(R"({"ok":true})"));
    makeProxy();
    EXPECT_EQ(get(QString()).status, 200);
    EXPECT_EQ(authorizationsSent(), (QList<QByteArray>{"(none)"}));
    EXPECT_EQ(sessionCalls(), 0);
    EXPECT_EQ(logSink->messages(LogLevel::debug).count(
                  QStringLiteral("[proxy-session] /data names no steamid — going out unauthenticated")),
              1);
}

// Both requests wait on one held mint; after release, each is sent with tok-1 and "/session" is
// hit once.
TEST_F(ProxySessionTest, ConcurrentRequestsShareOneMintAndOneToken)
{
    serveTokens();
    server.once("POST", QStringLiteral("/session"), FakeHttpAnswer::json(R"({"access_token":"tok-1","expires_in":3600})").held());
    server.on("GET", QStringLiteral("/data"), FakeHttpAnswer::json(R"({"ok":true})"));
    makeProxy();
    Started<HttpResponse> first = startGet(steamA);
    Started<HttpResponse> second = startGet(steamA);
    ASSERT_TRUE(server.waitForRequests(1));
    server.release();
    EXPECT_EQ(first.result().status, 200);
    EXPECT_EQ(second.result().status, 200);
    EXPECT_EQ(sessionCalls(), 1);
    EXPECT_EQ(authorizationsSent(), (QList<QByteArray>{"Bearer tok-1", "Bearer tok-1"}));
}

// The first "/data" answer is a 401; the resend carries tok-2, is marked "retried" in the
// request's extras, and tok-2 replaces tok-1 in the cache.
TEST_F(ProxySessionTest, RefusedRequestIsResentOnceWithAFreshToken)
{
    serveTokens();
    server.once("GET", QStringLiteral("/data"), FakeHttpAnswer::withStatus(401));
    server.on("GET", QStringLiteral("/data"), FakeHttpAnswer::json(R"({"ok":true})"));
    makeProxy();
    const HttpResponse answer = get(steamA);
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.request.extra.value(QStringLiteral("retried")).toBool());
    EXPECT_EQ(authorizationsSent(), (QList<QByteArray>{"Bearer tok-1", "Bearer tok-2"}));
    EXPECT_EQ(sessions->cachedToken()->accessToken, QStringLiteral("tok-2"));
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("[proxy-session] /data was refused; retrying with a fresh token")));
}

// One scenario of refusals on "/data", and the failure and request counts it must produce.
struct RefusalCase {
    const char* name;
    // Served one after another through once handlers; any request after them gets the fallback
    // 200.
    QList<FakeHttpAnswer> answers; // of "/data", in turn
    int expectedStatus;            // of the failure that reaches the caller
    int dataRequests;
    int sessionRequests;
};

TEST_F(ProxySessionTest, RefusalsThatAFreshTokenWouldNotHelpReachTheCaller)
{
    // A 401 that names its reason in a header.
    const auto refused = [](const char* reason) {
        return FakeHttpAnswer::withStatus(401).withHeader("x-kestrovin-reason", reason);
    };
    // Worked cases: a reason of "session-mismatch" or "budget-exhausted" gives no resend, so 1
    // data request and 1 mint. A plain 401 gets one resend with a second mint, and whatever the
    // resend answers, 401 or 503, reaches the caller.
    const std::vector<RefusalCase> cases = {
        {"session mismatch", {refused("session-mismatch")}, 401, 1, 1},
        {"budget exhausted", {refused("budget-exhausted")}, 401, 1, 1},
        {"refused again after the resend", {FakeHttpAnswer::withStatus(401), FakeHttpAnswer::withStatus(401)}, 401, 2, 2},
        {"resend fails otherwise", {FakeHttpAnswer::withStatus(401), FakeHttpAnswer::withStatus(503)}, 503, 2, 2},
        {"403 is not a refused token", {FakeHttpAnswer::withStatus(403)}, 403, 1, 1},
        {"500", {FakeHttpAnswer::withStatus(500)}, 500, 1, 1},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts and token numbers restart per case, and makeProxy gives each case a fresh cache.
        server.clearRequests();
        minted = 0;
        serveTokens();
        for (const FakeHttpAnswer& answer : c.answers)
            server.once("GET", QStringLiteral("/data"), answer);
        server.on("GET", QStringLiteral("/data"), FakeHttpAnswer::json(R"({"ok":true})"));
        makeProxy();
        const std::optional<HttpFailure> failure = failedGet(steamA);
        ASSERT_TRUE(failure);
        ASSERT_TRUE(failure->response());
        EXPECT_EQ(failure->response()->status, c.expectedStatus);
        EXPECT_EQ(server.requestsTo("GET", QStringLiteral("/data")).size(), c.dataRequests);
        EXPECT_EQ(sessionCalls(), c.sessionRequests);
        // The failure's message must not include the bearer token.
        EXPECT_FALSE(QString::fromUtf8(failure->what()).contains(QLatin1String("tok-")));
    }
}

// tokenFor caches tok-1 first, so the refused token is the cached one; the next mint then fails
// with 500.
TEST_F(ProxySessionTest, RefusalWithoutAFreshTokenPassesTheFirstFailureOn)
{
    serveTokens();
    server.once("GET", QStringLiteral("/data"), FakeHttpAnswer::withStatus(401).withHeader("x-first", "1"));
    makeProxy();
    EXPECT_TRUE(tokenFor(*sessions, steamA));
    server.once("POST", QStringLiteral("/session"), FakeHttpAnswer::withStatus(500));

    const std::optional<HttpFailure> failure = failedGet(steamA);
    ASSERT_TRUE(failure && failure->response());
    // The caller gets the first 401, seen by its x-first header, and no resend is made.
    EXPECT_EQ(failure->response()->header(QStringLiteral("x-first")), QStringLiteral("1"));
    EXPECT_EQ(server.requestsTo("GET", QStringLiteral("/data")).size(), 1);
    EXPECT_FALSE(sessions->cachedToken()); // the refused token was the cached one
}

// The first mint fails with 500, so the request goes out with no token and gets a 401. The retry
// mints again and gets tok-1, because the failed mint did not bump `minted`, and the resend
// succeeds.
TEST_F(ProxySessionTest, UnauthenticatedRefusalTriesOnceMoreToGetAToken)
{
    serveTokens();
    server.once("GET", QStringLiteral("/data"), FakeHttpAnswer::withStatus(401));
    makeProxy();
    server.once("POST", QStringLiteral("/session"), FakeHttpAnswer::withStatus(500));
    server.on("GET", QStringLiteral("/data"), FakeHttpAnswer::json(R"({"ok":true})"));
    EXPECT_EQ(get(steamA).status, 200);
    EXPECT_EQ(authorizationsSent(), (QList<QByteArray>{"(none)", "Bearer tok-1"}));
}

// Both held 401s are answered only after both requests have been sent with tok-1.
TEST_F(ProxySessionTest, RefusedTokenThatIsNoLongerCachedLeavesTheCacheAlone)
{
    serveTokens();
    server.once("GET", QStringLiteral("/data"), FakeHttpAnswer::withStatus(401).held());
    server.once("GET", QStringLiteral("/data"), FakeHttpAnswer::withStatus(401).held());
    server.on("GET", QStringLiteral("/data"), FakeHttpAnswer::json(R"({"ok":true})"));
    makeProxy();
    Started<HttpResponse> first = startGet(steamA);
    Started<HttpResponse> second = startGet(steamA);
    ASSERT_TRUE(server.waitForRequests(3)); // one mint, two requests with tok-1
    server.release();
    EXPECT_EQ(first.result().status, 200);
    EXPECT_EQ(second.result().status, 200);
    // The first refusal drops tok-1 and mints tok-2; the second finds tok-2 cached and uses it.
    EXPECT_EQ(sessionCalls(), 2);
    EXPECT_EQ(authorizationsSent(),
              (QList<QByteArray>{"Bearer tok-1", "Bearer tok-1", "Bearer tok-2", "Bearer tok-2"}));
}

// The 302 points at a second fake server.
TEST_F(ProxySessionTest, TokenNeverFollowsARedirect)
{
    serveTokens();
    FakeHttpServer elsewhere;
    server.on("GET", QStringLiteral("/data"), FakeHttpAnswer::redirect(302, (elsewhere.baseUrl() + "/steal").toUtf8()));
    makeProxy();
    const std::optional<HttpFailure> failure = failedGet(steamA);
    ASSERT_TRUE(failure && failure->response());
    // The redirect is handed back to the caller as a failure carrying the 302.
    EXPECT_EQ(failure->response()->status, 302);
    // Gives a followed redirect time to reach the other server, which must still see no request.
    runEventsFor(50);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

// Calls the retry rule directly on hand-built failures, with no server involved.
TEST(ProxySessionRetryRule, RetriesOnlyAPlain401NotYetResent)
{
    struct Case {
        const char* name;
        bool retried;
        std::optional<int> status;
        const char* reason;
        bool expected;
    };
    // Only "session-mismatch" and "budget-exhausted" block a resend; "profile-private" still
    // counts as a plain 401. Here the header is set with capitals, while the refusal cases above
    // send it in lower case.
    const std::vector<Case> cases = {
        {"plain 401", false, 401, nullptr, true},
        {"401 already resent", true, 401, nullptr, false},
        {"no answer", false, std::nullopt, nullptr, false},
        {"session mismatch", false, 401, "session-mismatch", false},
        {"budget exhausted", false, 401, "budget-exhausted", false},
        {"another reason", false, 401, "profile-private", true},
        {"403", false, 403, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request = HttpRequest::get(QStringLiteral("/data"));
        if (c.retried)
            request.extra.insert(QStringLiteral("retried"), true);
        std::optional<HttpResponse> answer;
        if (c.status) {
            answer.emplace();
            answer->status = *c.status;
            if (c.reason)
                answer->headers.set(QStringLiteral("X-Kestrovin-Reason"), QString::fromLatin1(c.reason));
        }
        // A case with no status becomes a connection error carrying no response; one with a status
        // becomes a bad answer.
        const HttpFailure failure(c.status ? HttpFailureKind::badAnswer : HttpFailureKind::connectionError, request,
                                  answer, QStringLiteral("test"));
        EXPECT_EQ(ProxySessionInterceptor::shouldRetryWithFreshToken(failure), c.expected);
    }
}

// --- factories and registry ------------------------------------------------------

TEST_F(ProxySessionTest, ServiceFactoryTakesTheInstallationId)
{
    // The id is read from the store first, so the service's id can be compared with it and with
    // the one sent in the mint body.
    serveTokens();
    InstallationIdStore ids;
    const QString id = await(ids.getInstallationId());
    std::shared_ptr<ProxySessionService> service = await(createProxySessionService(ids, server.baseUrl()));
    EXPECT_EQ(service->installationId(), id);
    EXPECT_FALSE(service->cachedToken());
    EXPECT_EQ(tokenFor(*service, steamA), QStringLiteral("tok-1"));
    // The mint is the only request made so far, so the last recorded request is the mint.
    const QJsonObject body = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_EQ(body.value(QStringLiteral("installation_id")).toString(), id);
}

TEST_F(ProxySessionTest, SteamClientsSendWebApiRequestsThroughTheProxy)
{
    // The owned-games call must go through the proxy with a bearer token and with no "key" query
    // parameter.
    serveTokens();
    server.on("GET", QStringLiteral("/IPlayerService/GetOwnedGames/v1/"), FakeHttpAnswer::json(R"({"response":{}})"));
    std::shared_ptr<SteamClients> clients = createSteamClients(makeService(), server.baseUrl(), QStringLiteral("english"));
    ASSERT_TRUE(clients->webApi);
    EXPECT_FALSE(clients->webApi->language().isEmpty());
    EXPECT_TRUE(await(clients->webApi->getOwnedGames(steamA)).isEmpty());
    const auto requests = server.requestsTo("GET", QStringLiteral("/IPlayerService/GetOwnedGames/v1/"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].header("authorization"), QByteArray("Bearer tok-1"));
    EXPECT_FALSE(requests[0].queryValue(QStringLiteral("key")));

    // The locator is reset before and after, so this registration is not seen by other tests; the
    // Container is scoped so it is destroyed before the second reset.
    serviceLocator().resetForTests();
    serviceLocator().registerInstance<SteamClients>(clients, QStringLiteral("SteamClients"));
    {
        Container container;
        // Both providers must hand back the same webApi client that was registered.
        EXPECT_EQ(container.read(steamClientsProvider).webApi, clients->webApi);
        EXPECT_EQ(container.read(steamWebApiClientProvider), clients->webApi);
    }
    serviceLocator().resetForTests();
}

} // namespace
