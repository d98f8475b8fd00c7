/*
 * Tests HttpClient against FakeHttpServer. They cover how bodies are decoded for each response
 * type, and how a decoding failure (HttpFormatError) differs from a refused status (HttpFailure
 * with kind badAnswer). They also cover how the base URL, path and query are combined and encoded,
 * which headers go out, status acceptance, redirects, gap and total timeouts, connection reuse,
 * and cancellation when the client is destroyed. Body-size limits are checked both on the
 * announced length and while reading. failureOf returns an optional HttpFailure that is empty when
 * the send succeeds, which lets table rows compare success with a single expression.
 */
#include "engine/async/KeptAlive.h"
#include "engine/http/HttpClient.h"
#include "tests/engine/http/HttpTestSupport.h"
#include "tests/support/FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// Builds a GET that asks for the body decoded as the given type, instead of as the client's
// default.
HttpRequest getAs(QString path, HttpResponseType type)
{
    HttpRequest request = HttpRequest::get(std::move(path));
    request.responseType = type;
    return request;
}

} // namespace

TEST(HttpClient, DecodesTheBodyTheWayTheRequestAsks)
{
    FakeHttpServer server;
    server.on("GET", "/object", FakeHttpAnswer::json(R"({"a":1,"b":"two"})"));
    server.on("GET", "/array", FakeHttpAnswer::json("[1,2]"));
    // An empty JSON body decodes to a null value rather than a format error, as the check on
    // /empty shows.
    server.on("GET", "/empty", FakeHttpAnswer::json(""));
    // The single byte 0xE9 is é in ISO-8859-1. The declared charset must be honoured for the text
    // to come out as "café".
    server.on("GET", "/latin1", FakeHttpAnswer::withStatus(200, "caf\xe9").withHeader("content-type", "text/html; charset=ISO-8859-1"));
    // Here é is encoded as two UTF-8 bytes, and it must decode to the same text as the Latin-1
    // row.
    server.on("GET", "/utf8", FakeHttpAnswer::text("caf\xc3\xa9"));
    // The length is passed explicitly so the QByteArray keeps the zero byte and everything after
    // it.
    server.on("GET", "/raw", FakeHttpAnswer::bytes(QByteArray("\x1f\x8b\x00\xff", 4)));
    HttpClient client(server.baseUrl(), quickLimits());

    const HttpResponse object = await(client.send(HttpRequest::get(QStringLiteral("/object"))));
    EXPECT_EQ(object.status, 200);
    EXPECT_EQ(object.json.toObject(), (QJsonObject{{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("two")}}));
    EXPECT_EQ(await(client.send(HttpRequest::get(QStringLiteral("/array")))).json.toArray(), (QJsonArray{1, 2}));
    EXPECT_TRUE(await(client.send(HttpRequest::get(QStringLiteral("/empty")))).json.isNull());

    struct Row {
        const char* path;
        QString text;
    };
    for (const Row& row : {Row{"/latin1", QStringLiteral("caf\u00e9")}, Row{"/utf8", QStringLiteral("caf\u00e9")}}) {
        EXPECT_EQ(await(client.send(getAs(QString::fromLatin1(row.path), HttpResponseType::text))).text, row.text) << row.path;
    }
    EXPECT_EQ(await(client.send(getAs(QStringLiteral("/raw"), HttpResponseType::bytes))).body, QByteArray("\x1f\x8b\x00\xff", 4));

    // A client-wide responseType applies to requests that do not choose one, so /object comes back
    // as its raw JSON text.
    HttpClient textClient(server.baseUrl(), [] {
        HttpClientOptions options = quickLimits();
        options.responseType = HttpResponseType::text;
        return options;
    }());
    EXPECT_EQ(await(textClient.send(HttpRequest::get(QStringLiteral("/object")))).text, QStringLiteral(R"({"a":1,"b":"two"})"));
}

TEST(HttpClient, AnAcceptedBodyThatDoesNotDecodeIsAFormatErrorNotAFailure)
{
    FakeHttpServer server;
    server.on("GET", "/not-json", FakeHttpAnswer::json("<html>oops</html>"));
    // The JSON is well-formed apart from a 0xFF byte, which is not valid UTF-8.
    server.on("GET", "/not-utf8", FakeHttpAnswer::json("{\"a\":\"\xff\"}"));
    // 0xE9 on its own is not valid UTF-8, so decoding as text fails.
    server.on("GET", "/bad-text", FakeHttpAnswer::text("caf\xe9"));
    server.on("GET", "/missing", FakeHttpAnswer::json("<html>not found</html>", 404));
    HttpClient client(server.baseUrl(), quickLimits());

    struct Row {
        const char* path;
        HttpResponseType type;
    };
    for (const Row& row : {Row{"/not-json", HttpResponseType::json}, Row{"/not-utf8", HttpResponseType::json},
                           Row{"/bad-text", HttpResponseType::text}}) {
        try {
            await(client.send(getAs(QString::fromLatin1(row.path), row.type)));
            ADD_FAILURE() << row.path << " decoded";
        } catch (const HttpFormatError& error) {
            EXPECT_EQ(error.response().status, 200) << row.path;
            EXPECT_EQ(error.response().request.path, QString::fromLatin1(row.path));
        } catch (const HttpFailure& failure) {
            ADD_FAILURE() << row.path << " failed as transport: " << failure.what();
        }
    }

    // A refused status stays an HttpFailure, whatever its body holds.
    const auto failure = failureOf(client, HttpRequest::get(QStringLiteral("/missing")));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), HttpFailureKind::badAnswer);
    // The refused 404 keeps its undecoded body in the failure.
    EXPECT_EQ(failure->response()->body, QByteArray("<html>not found</html>"));
}

TEST(HttpClient, JoinsPathsToTheBaseAndPercentEncodesQueryValues)
{
    FakeHttpServer server;
    server.on("GET", "/api/v1/games/440", FakeHttpAnswer::json("{}"));
    // The base ends in /api/v1 and the request path starts with /games, so the two are joined into
    // /api/v1/games/440.
    HttpClient client(server.baseUrl() + QStringLiteral("/api/v1"), quickLimits());

    HttpRequest request = HttpRequest::get(QStringLiteral("/games/440"));
    // The value mixes characters that have meaning in a URL or query with a non-ASCII letter, and
    // each must arrive unchanged.
    const QString tricky = QStringLiteral("a+b c&d=e/\u00e9?#%");
    request.query = {{QStringLiteral("key"), tricky}, {QStringLiteral("steamid"), QStringLiteral("76561198000000001")}};
    await(client.send(request));

    ASSERT_EQ(server.requests().size(), 1);
    const RecordedHttpRequest& received = server.requests().first();
    EXPECT_EQ(received.path, QStringLiteral("/api/v1/games/440"));
    EXPECT_EQ(received.queryValue(QStringLiteral("key")), tricky);
    EXPECT_EQ(received.queryValue(QStringLiteral("steamid")), QStringLiteral("76561198000000001"));
    // A literal + in a value must go out as %2B, since a bare + in a query string is commonly read
    // as a space.
    EXPECT_TRUE(received.rawQuery.contains("%2B")) << received.rawQuery.constData();
}

TEST(HttpClient, SendsAnEncodedPathAsItIs)
{
    struct Row {
        const char* base;
        const char* path;
        QString arrives; // as the server decodes it once
    };
    // Escapes already present in the base or the path are sent as written and decoded once by the
    // server. For example, %3F and %23 arrive as ? and # inside the path rather than starting a
    // query or fragment. A base ending in a slash and a path starting with one join into a single
    // slash.
    const Row rows[] = {
        {"", "/id/a%20b/stats/620/", QStringLiteral("/id/a b/stats/620/")},
        {"", "/profiles/7656%3Fx%3D1%23y/stats/620/", QStringLiteral("/profiles/7656?x=1#y/stats/620/")},
        {"", "/id/caf%C3%A9/", QStringLiteral("/id/caf\u00e9/")},
        {"/api/v1", "/games/440", QStringLiteral("/api/v1/games/440")},
        {"/a%20dir/", "/x%2By", QStringLiteral("/a dir/x+y")},
    };
    for (const Row& row : rows) {
        FakeHttpServer server;
        // The answer is registered under the decoded path, so it matches only if the escapes were
        // sent once and not encoded again.
        server.on("GET", row.arrives, FakeHttpAnswer::json("{}"));
        HttpClient client(server.baseUrl() + QString::fromLatin1(row.base), quickLimits());
        const HttpResponse response = await(client.send(HttpRequest::get(QString::fromLatin1(row.path))));
        EXPECT_EQ(response.status, 200) << row.path;
        ASSERT_EQ(server.requests().size(), 1) << row.path;
        EXPECT_EQ(server.requests().first().path, row.arrives) << row.path;
    }
}

TEST(HttpClient, SendsOnlyTheHeadersAndBodyOfTheRequestAndKeepsNoCookies)
{
    FakeHttpServer server;
    // The first answer sets a cookie, and the second request must not carry it back.
    server.on("POST", "/report", FakeHttpAnswer::json("{}").withHeader("set-cookie", "session=abc; Path=/"));
    HttpClient client(server.baseUrl(), quickLimits());

    HttpRequest request = HttpRequest::post(QStringLiteral("/report"));
    request.headers.set(QStringLiteral("X-Kestrovin-Source"), QStringLiteral("scan"));
    request.setJsonBody(QJsonObject{{QStringLiteral("s"), QStringLiteral("76561198000000001")}});
    await(client.send(request));
    await(client.send(request));

    const QList<RecordedHttpRequest> received = server.requestsTo("POST", QStringLiteral("/report"));
    ASSERT_EQ(received.size(), 2);
    for (const RecordedHttpRequest& one : received) {
        EXPECT_EQ(one.header("x-kestrovin-source"), QByteArray("scan"));
        // setJsonBody also sets the JSON content type.
        EXPECT_EQ(one.header("content-type"), QByteArray("application/json"));
        EXPECT_EQ(one.body, QByteArray(R"({"s":"76561198000000001"})"));
        EXPECT_FALSE(one.header("cookie")) << "a cookie was kept";
        EXPECT_FALSE(one.header("authorization"));
    }
}

TEST(HttpClient, RedirectsComeBackToTheCallerAndAreNeverFollowed)
{
    FakeHttpServer server;
    server.on("GET", "/moved", FakeHttpAnswer::redirect(302, "/login?goto=stats"));
    server.on("GET", "/login", FakeHttpAnswer::text("login page"));
    HttpClient client(server.baseUrl(), quickLimits());

    HttpRequest anyStatus = getAs(QStringLiteral("/moved"), HttpResponseType::text);
    // With anyStatus the 302 is returned as an ordinary response, with its Location header
    // readable.
    anyStatus.acceptStatus = HttpRequest::anyStatus;
    const HttpResponse answer = await(client.send(anyStatus));
    EXPECT_EQ(answer.status, 302);
    EXPECT_EQ(answer.header(QStringLiteral("location")), QStringLiteral("/login?goto=stats"));

    // Under the default 2xx rule the 3xx is a failure that still carries the answer.
    const auto failure = failureOf(client, HttpRequest::get(QStringLiteral("/moved")));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), HttpFailureKind::badAnswer);
    EXPECT_EQ(failure->response()->header(QStringLiteral("location")), QStringLiteral("/login?goto=stats"));

    // Neither call followed the Location header to /login.
    EXPECT_TRUE(server.requestsTo("GET", QStringLiteral("/login")).isEmpty());
}

TEST(HttpClient, AcceptsTheStatusesTheRequestNames)
{
    FakeHttpServer server;
    server.on("POST", "/session", FakeHttpAnswer::json("{}", 201));
    server.on("GET", "/gone", FakeHttpAnswer::withStatus(404));
    HttpClient client(server.baseUrl(), quickLimits());

    struct Row {
        QByteArray method;
        const char* path;
        std::function<bool(int)> accept;
        bool succeeds;
    };
    // A null accept function means the default 2xx rule, so 201 succeeds and 404 fails. A supplied
    // function replaces that rule entirely, so 201 fails when only 200 is accepted, and 404
    // succeeds when it is listed.
    const std::vector<Row> rows{
        {"POST", "/session", nullptr, true},
        {"POST", "/session", [](int status) { return status == 200; }, false},
        {"GET", "/gone", nullptr, false},
        {"GET", "/gone", [](int status) { return status == 404 || status == 304; }, true},
    };
    for (const Row& row : rows) {
        HttpRequest request;
        request.method = row.method;
        request.path = QString::fromLatin1(row.path);
        request.acceptStatus = row.accept;
        request.responseType = HttpResponseType::bytes;
        const auto failure = failureOf(client, request);
        EXPECT_EQ(!failure, row.succeeds) << row.path;
    }
}

TEST(HttpClient, TheReceiveLimitRestartsWithEveryPieceOfTheAnswer)
{
    FakeHttpServer server;
    // Four pieces of 100 bytes, 100 ms apart: every gap stays under the 250 ms receive limit,
    // although the whole answer takes longer than that.
    server.on("GET", "/slow", FakeHttpAnswer::bytes(QByteArray(400, 'x')).trickled(4, 100));
    HttpClientOptions options = quickLimits();
    options.receiveTimeout = std::chrono::milliseconds(250);
    HttpClient client(server.baseUrl(), options);

    // About 400 ms in all, never 250 ms without data.
    EXPECT_EQ(await(client.send(getAs(QStringLiteral("/slow"), HttpResponseType::bytes))).body.size(), 400);
}

TEST(HttpClient, SequentialRequestsShareOneConnection)
{
    FakeHttpServer server;
    server.on("GET", "/ping", FakeHttpAnswer::json("{}"));
    HttpClient client(server.baseUrl(), quickLimits());
    for (int i = 0; i < 3; ++i)
        await(client.send(HttpRequest::get(QStringLiteral("/ping"))));
    // All three requests reused the first connection.
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST(HttpClient, ARequestOfAClientThatIsDestroyedEndsAsCancelled)
{
    FakeHttpServer server;
    server.on("GET", "/held", FakeHttpAnswer::json("{}").held());
    // The client is on the heap so it can be deleted while its request still waits on a held
    // answer.
    auto* client = new HttpClient(server.baseUrl(), quickLimits());

    std::optional<HttpFailureKind> kind;
    bool finished = false;
    auto running = invokeKeptAlive([&]() -> QCoro::Task<> {
        try {
            co_await client->send(HttpRequest::get(QStringLiteral("/held")));
        } catch (const HttpFailure& failure) {
            kind = failure.kind();
        }
        finished = true;
    });
    ASSERT_TRUE(server.waitForRequests(1));
    // Deleting the client while the answer is held must end the pending send with a cancellation
    // failure, so the coroutine reaches finished instead of staying suspended.
    delete client;
    ASSERT_TRUE(spinUntil([&] { return finished; }));
    EXPECT_EQ(kind, HttpFailureKind::cancellation);
}

namespace {

// A JSON object of exactly `size` bytes (at least 8).
QByteArray jsonOfSize(qsizetype size)
{
    // The {"a":"..."} wrapper takes 8 bytes, so a size of 1000 gives 992 x's between the quotes.
    return "{\"a\":\"" + QByteArray(size - 8, 'x') + "\"}";
}

HttpClientOptions limitedTo(qint64 json, qint64 text, qint64 bytes)
{
    // Each response type gets its own body limit, in bytes.
    HttpClientOptions options = quickLimits();
    options.bodyLimits.json = json;
    options.bodyLimits.text = text;
    options.bodyLimits.bytes = bytes;
    return options;
}

} // namespace

TEST(HttpClient, AnAnswerLongerThanItsLimitFailsWithItsOwnKindBeforeItIsReadToTheEnd)
{
    FakeHttpServer server;
    server.on("GET", "/fits", FakeHttpAnswer::json(jsonOfSize(1000)));
    server.on("GET", "/one-more", FakeHttpAnswer::json(jsonOfSize(1001)));
    // Announces 200 MB and sends a little: refused on the announcement, not waited for.
    server.on("GET", "/announced", FakeHttpAnswer::json("{}").withHeader("content-length", "209715200"));
    // withoutLength sends no content-length header, so any limit can only be applied while the
    // body is read.
    server.on("GET", "/unsized-fits", FakeHttpAnswer::json(jsonOfSize(1000)).withoutLength());
    // 50000 bytes in 50 pieces, 5 ms apart.
    server.on("GET", "/unsized-long", FakeHttpAnswer::json(jsonOfSize(50000)).withoutLength().trickled(50, 5));
    server.on("GET", "/text", FakeHttpAnswer::text(QByteArray(1500, 't')));
    HttpClient client(server.baseUrl(), limitedTo(1000, 1000, 2000));

    struct Row {
        const char* path;
        HttpResponseType type;
        std::optional<qint64> requestLimit;
        bool succeeds;
    };
    // /fits is exactly 1000 bytes and passes the 1000-byte JSON limit, while /one-more at 1001
    // bytes fails it. The announced 200 MB fails under both the JSON limit and the 2000-byte bytes
    // limit. The unsized 50000-byte answer passes neither limit. The 1500-byte text fails the
    // 1000-byte text limit but fits the bytes limit. maxBodyBytes replaces the client's limit, so
    // 999 rejects /fits and 60000 admits the 50000-byte answer.
    const Row rows[] = {
        {"/fits", HttpResponseType::json, {}, true},
        {"/one-more", HttpResponseType::json, {}, false},
        {"/announced", HttpResponseType::json, {}, false},
        {"/announced", HttpResponseType::bytes, {}, false},
        {"/unsized-fits", HttpResponseType::json, {}, true},
        {"/unsized-long", HttpResponseType::json, {}, false},
        {"/unsized-long", HttpResponseType::bytes, {}, false},
        {"/text", HttpResponseType::text, {}, false},
        {"/text", HttpResponseType::bytes, {}, true},      // each kind has its own limit
        {"/fits", HttpResponseType::json, 999, false},      // a request may ask for less...
        {"/unsized-long", HttpResponseType::json, 60000, true}, // ...or more
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        HttpRequest request = getAs(QString::fromLatin1(row.path), row.type);
        request.maxBodyBytes = row.requestLimit;
        const std::optional<HttpFailure> failure = failureOf(client, request);
        EXPECT_EQ(!failure, row.succeeds);
        if (failure) {
            EXPECT_EQ(failure->kind(), HttpFailureKind::bodyTooLarge) << failure->what();
            // A size failure carries no response, because the body was not kept.
            EXPECT_FALSE(failure->response().has_value());
            EXPECT_TRUE(failure->message().contains(QLatin1String("bytes"))) << failure->what();
        }
    }
}

TEST(HttpClient, AnAnswerRefusedForItsSizeStillTellsItsStatusAndHeaders)
{
    FakeHttpServer server;
    // The large announced length makes the answer fail on size, while its 429 status and
    // retry-after header must still reach the caller.
    server.on("GET", "/busy", FakeHttpAnswer::withStatus(429, "{}").withHeader("retry-after", "120").withHeader("content-length", "209715200"));
    server.on("GET", "/moved", FakeHttpAnswer::redirect(302, "/elsewhere").withHeader("content-length", "209715200"));
    server.on("GET", "/unsized", FakeHttpAnswer::json(jsonOfSize(50000), 503).withoutLength().trickled(50, 5));
    server.on("GET", "/one-more", FakeHttpAnswer::json(jsonOfSize(1001)));
    HttpClient client(server.baseUrl(), limitedTo(1000, 1000, 2000));

    struct Row {
        const char* path;
        int status;
        const char* header;
        const char* value;
    };
    const Row rows[] = {
        {"/busy", 429, "Retry-After", "120"},
        {"/moved", 302, "location", "/elsewhere"},
        {"/unsized", 503, "content-type", "application/json; charset=utf-8"},
        {"/one-more", 200, "content-type", "application/json; charset=utf-8"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const std::optional<HttpFailure> failure = failureOf(client, HttpRequest::get(QString::fromLatin1(row.path)));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), HttpFailureKind::bodyTooLarge) << failure->what();
        EXPECT_FALSE(failure->response().has_value());
        // The head keeps the status, the headers and the originating request, but its body is left
        // empty.
        ASSERT_TRUE(failure->answerHead().has_value());
        EXPECT_EQ(failure->answerHead()->status, row.status);
        // Header lookup ignores case: Retry-After finds the retry-after the server sent.
        EXPECT_EQ(failure->answerHead()->header(QString::fromLatin1(row.header)), QString::fromLatin1(row.value));
        EXPECT_TRUE(failure->answerHead()->body.isEmpty());
        EXPECT_EQ(failure->answerHead()->request.path, QString::fromLatin1(row.path));
    }

    // No answer at all: nothing to tell.
    HttpClient nowhere(QStringLiteral("http://127.0.0.1:1"), limitedTo(1000, 1000, 2000));
    const std::optional<HttpFailure> refused = failureOf(nowhere, HttpRequest::get(QStringLiteral("/busy")));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->answerHead().has_value());
}

TEST(HttpClient, TheBuiltInLimitsRefuseAHugeAnswer)
{
    FakeHttpServer server;
    server.on("GET", "/announced", FakeHttpAnswer::json("{}").withHeader("content-length", "209715200"));
    // Seventeen MiB with no length goes past the 16 MiB built-in JSON limit while the body is
    // being read.
    server.on("GET", "/endless", FakeHttpAnswer::json(jsonOfSize(17 * 1024 * 1024)).withoutLength());
    // Only the body limits of roomForHandshakes are checked here: 16 MiB for JSON and for text.
    HttpClientOptions options = roomForHandshakes();
    HttpClient client(server.baseUrl(), options);
    EXPECT_EQ(options.bodyLimits.json, 16 * 1024 * 1024);
    EXPECT_EQ(options.bodyLimits.text, 16 * 1024 * 1024);

    for (const char* path : {"/announced", "/endless"}) {
        const std::optional<HttpFailure> failure = failureOf(client, HttpRequest::get(QString::fromLatin1(path)));
        ASSERT_TRUE(failure) << path;
        EXPECT_EQ(failure->kind(), HttpFailureKind::bodyTooLarge) << path;
    }
}

TEST(HttpClient, ALargeAnswerIsDecodedAsAnyOther)
{
    // Bodies this large are decoded in a worker; what the caller gets is the same.
    FakeHttpServer server;
    // Builds the array [0,1,...,99999,0], which holds 100001 numbers.
    QByteArray big = "[";
    for (int i = 0; i < 100000; ++i)
        big += QByteArray::number(i) + ',';
    big += "0]";
    server.on("GET", "/big", FakeHttpAnswer::json(big));
    // Dropping the closing bracket makes the JSON invalid, and that must still come out as a
    // format error.
    server.on("GET", "/big-broken", FakeHttpAnswer::json(big.left(big.size() - 1)));
    // A refused status with a large body is a badAnswer failure that carries the response.
    server.on("GET", "/big-missing", FakeHttpAnswer::json(big, 404));
    HttpClient client(server.baseUrl(), roomForHandshakes());

    const HttpResponse response = await(client.send(HttpRequest::get(QStringLiteral("/big"))));
    EXPECT_EQ(response.json.toArray().size(), 100001);
    EXPECT_EQ(response.request.path, QStringLiteral("/big"));
    EXPECT_THROW(await(client.send(HttpRequest::get(QStringLiteral("/big-broken")))), HttpFormatError);
    const std::optional<HttpFailure> missing = failureOf(client, HttpRequest::get(QStringLiteral("/big-missing")));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind(), HttpFailureKind::badAnswer);
    ASSERT_TRUE(missing->response());
    EXPECT_EQ(missing->response()->status, 404);
}

TEST(HttpClient, TheTotalLimitEndsAnAnswerThatKeepsTrickling)
{
    // One byte every 50 ms never trips the 250 ms gap limit; only the total limit ends it.
    FakeHttpServer server;
    // Twelve single bytes 50 ms apart take well over 200 ms in all but far less than 4000 ms, so
    // only the total limit decides each row.
    server.on("GET", "/trickle", FakeHttpAnswer::bytes(QByteArray(12, 'x')).trickled(12, 50));
    HttpClient client(server.baseUrl(), quickLimits());

    struct Row {
        std::chrono::milliseconds total;
        bool succeeds;
    };
    for (const Row& row : {Row{std::chrono::milliseconds(200), false}, Row{std::chrono::milliseconds(4000), true}}) {
        HttpRequest request = getAs(QStringLiteral("/trickle"), HttpResponseType::bytes);
        request.totalTimeout = row.total;
        const std::optional<HttpFailure> failure = failureOf(client, request);
        EXPECT_EQ(!failure, row.succeeds) << row.total.count();
        if (failure) {
            EXPECT_EQ(failure->kind(), HttpFailureKind::totalTimeout) << failure->what();
            // The message names the method, the path and the total limit in milliseconds.
            EXPECT_EQ(failure->message(), QStringLiteral("GET /trickle: no complete answer within 200 ms"));
        }
    }
    // When nothing overrides it, the total limit defaults to 30 seconds.
    EXPECT_EQ(HttpClientOptions().totalTimeout, std::chrono::seconds(30));
}
