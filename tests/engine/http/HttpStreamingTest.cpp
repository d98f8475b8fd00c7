#include "engine/http/HttpClient.h"
#include "tests/engine/http/HttpTestSupport.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/StreamingHttpServer.h"

#include <QJsonObject>
#include <QPointer>

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 streamMebibyte = 1024 * 1024;

// A request running in the background, so that the test's thread can be kept busy
// while the answer streams in. The outcome outlives the request's holder, so a test that
// stops early leaves nothing behind for the request to write to.
struct StreamedOutcome {
    std::optional<HttpResponse> response;
    std::optional<HttpFailure> failure;
    bool finished = false;
};

QCoro::Task<> sendInto(QPointer<HttpClient> client, HttpRequest request, std::shared_ptr<StreamedOutcome> outcome)
{
    try {
        outcome->response = co_await client->send(std::move(request));
    } catch (const HttpFailure& caught) {
        outcome->failure = caught;
    }
    outcome->finished = true;
}

struct StreamedRequest {
    std::shared_ptr<StreamedOutcome> outcome = std::make_shared<StreamedOutcome>();
    QCoro::Task<> running;

    StreamedRequest(HttpClient& client, HttpRequest request)
        : running(sendInto(&client, std::move(request), outcome))
    {
    }
    bool finished() const { return outcome->finished; }
    const std::optional<HttpResponse>& response() const { return outcome->response; }
    const std::optional<HttpFailure>& failure() const { return outcome->failure; }
};

HttpRequest streamedGet(qint64 limit)
{
    HttpRequest request = HttpRequest::get(QStringLiteral("/stream"));
    request.responseType = HttpResponseType::bytes;
    request.maxBodyBytes = limit;
    return request;
}

// Limits that a loaded machine never meets by accident while the test's thread is held.
HttpClientOptions patientLimits()
{
    HttpClientOptions options;
    options.connectTimeout = 8s;
    options.receiveTimeout = 8s;
    options.totalTimeout = 60s;
    return options;
}

} // namespace

TEST(HttpStreaming, AnAnswerOverItsLimitIsAbandonedAsItArrivesWhateverItsFraming)
{
    // What the server got out is all the client can have held. Past the limit itself that
    // leaves room for Qt's read-ahead and what the kernel buffers on the way (a few MiB
    // once the receive window has grown), never for a client that reads without bound.
    const qint64 limit = 4 * streamMebibyte;
    const qint64 bound = limit + 16 * streamMebibyte;
    struct Row {
        StreamingHttpServer::Framing framing;
        int status;
        bool busy; // the client's thread does other work while the body streams
        QByteArray method = "GET";
    };
    const Row rows[] = {
        {StreamingHttpServer::Framing::chunked, 200, false},
        {StreamingHttpServer::Framing::chunked, 200, true},
        {StreamingHttpServer::Framing::closeDelimited, 200, true},
        {StreamingHttpServer::Framing::chunked, 503, true},
        {StreamingHttpServer::Framing::closeDelimited, 503, false},
        {StreamingHttpServer::Framing::chunked, 200, true, "POST"}, // a request with a body of its own
        {StreamingHttpServer::Framing::chunked, 200, false, "POST"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "chunked " << (row.framing == StreamingHttpServer::Framing::chunked)
                                        << " status " << row.status << " busy " << row.busy << ' ' << row.method.constData());
        StreamingHttpServer server({row.status, {}, row.framing, 512 * streamMebibyte});
        HttpClient client(server.baseUrl(), patientLimits());
        HttpRequest request = streamedGet(limit);
        request.method = row.method;
        if (row.method == "POST")
            request.setJsonBody(QJsonObject{{QStringLiteral("installation_id"), QStringLiteral("abc")}});
        StreamedRequest streamed(client, request);
        // Busy once the request is out: a body to send goes out from this thread.
        ASSERT_TRUE(spinUntil([&] { return server.requestCount() > 0; }));
        if (row.busy)
            server.blockUntilSentOrStalled(bound + 1, 300ms, 20s);
        ASSERT_TRUE(spinUntil([&] { return streamed.finished(); }, 30000));
        ASSERT_TRUE(streamed.failure());
        EXPECT_EQ(streamed.failure()->kind(), HttpFailureKind::bodyTooLarge) << streamed.failure()->what();
        EXPECT_LE(server.bodyBytesSent(), bound);
        ASSERT_TRUE(streamed.failure()->answerHead());
        EXPECT_EQ(streamed.failure()->answerHead()->status, row.status);
    }
}

TEST(HttpStreaming, ABodyWithinItsLimitArrivesWholeWhileTheThreadIsBusy)
{
    for (const auto framing : {StreamingHttpServer::Framing::chunked, StreamingHttpServer::Framing::closeDelimited}) {
        StreamingHttpServer server({200, {}, framing, 6 * streamMebibyte + 17});
        HttpClient client(server.baseUrl(), patientLimits());
        StreamedRequest streamed(client, streamedGet(8 * streamMebibyte));
        ASSERT_TRUE(spinUntil([&] { return server.requestCount() > 0; }));
        server.blockUntilSentOrStalled(6 * streamMebibyte + 17, 300ms, 20s);
        ASSERT_TRUE(spinUntil([&] { return streamed.finished(); }, 30000));
        ASSERT_TRUE(streamed.response()) << streamed.failure()->what();
        EXPECT_EQ(streamed.response()->body.size(), 6 * streamMebibyte + 17);
        EXPECT_EQ(streamed.response()->body.count('x'), 6 * streamMebibyte + 17);
    }
}

TEST(HttpStreaming, ARequestWaitingForAFreeConnectionIsNotFailedByALimitItCouldNotMeet)
{
    // Six answers that take their time hold every connection a client opens to one host;
    // the seventh request waits for one of them. Its connect limit is far shorter than the
    // wait, and it may only start once the request has a connection.
    FakeHttpServer server;
    server.on("GET", "/held", FakeHttpAnswer::json("{}").held());
    server.on("GET", "/quick", FakeHttpAnswer::json(R"({"quick":1})"));
    HttpClient client(server.baseUrl(), patientLimits());
    std::vector<std::unique_ptr<StreamedRequest>> held;
    for (int i = 0; i < 6; ++i)
        held.push_back(std::make_unique<StreamedRequest>(client, HttpRequest::get(QStringLiteral("/held"))));
    ASSERT_TRUE(server.waitForRequests(6));

    HttpRequest quick = HttpRequest::get(QStringLiteral("/quick"));
    quick.connectTimeout = 50ms;
    quick.totalTimeout = 100ms;
    // A waiting request that is cancelled ends at once, and never goes out.
    CancelToken cancel;
    HttpRequest given = quick;
    given.cancelToken = cancel;
    StreamedRequest givenUp(client, given);
    StreamedRequest waiting(client, quick);
    cancel.cancel();
    ASSERT_TRUE(spinUntil([&] { return givenUp.finished(); }, 500));
    ASSERT_TRUE(givenUp.failure());
    EXPECT_EQ(givenUp.failure()->kind(), HttpFailureKind::cancellation);
    // Many times the limits: a request whose limits ran while it waited has failed by now.
    EXPECT_FALSE(spinUntil([&] { return waiting.finished(); }, 600));
    EXPECT_EQ(server.requests().size(), 6);

    server.releaseOne();
    ASSERT_TRUE(spinUntil([&] { return waiting.finished(); }));
    ASSERT_TRUE(waiting.response()) << waiting.failure()->what();
    EXPECT_EQ(waiting.response()->json[QStringLiteral("quick")].toInt(), 1);
    server.release();
    for (const auto& request : held) {
        ASSERT_TRUE(spinUntil([&] { return request->finished(); }));
        EXPECT_TRUE(request->response());
    }
}

TEST(HttpStreaming, AStatusWhoseBodyIsNotWantedEndsTheExchangeAtItsHead)
{
    FakeHttpServer server;
    // A body that would take minutes to come.
    server.on("GET", "/busy", FakeHttpAnswer::text(QByteArray(100, 'b'), 429).withHeader("retry-after", "120").chunked().trickled(100, 2000));
    server.on("GET", "/moved", FakeHttpAnswer::redirect(302, "/elsewhere").withoutLength().trickled(100, 2000));
    server.on("GET", "/down", FakeHttpAnswer::text(QByteArray(100, 'd'), 503).trickled(100, 2000));
    server.on("GET", "/page", FakeHttpAnswer::text(QByteArray(100, 'p')).chunked().trickled(4, 20));
    HttpClientOptions options = patientLimits();
    options.totalTimeout = 1500ms;
    HttpClient client(server.baseUrl(), options);

    struct Row {
        const char* path;
        int status;
        const char* header;
        const char* value;
        qsizetype bodySize;
    };
    const Row rows[] = {
        {"/busy", 429, "retry-after", "120", 0},
        {"/moved", 302, "location", "/elsewhere", 0},
        {"/down", 503, "content-type", "text/plain; charset=utf-8", 0},
        {"/page", 200, "content-type", "text/plain; charset=utf-8", 100}, // a wanted body is read
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        HttpRequest request = HttpRequest::get(QString::fromLatin1(row.path));
        request.responseType = HttpResponseType::text;
        request.acceptStatus = &HttpRequest::anyStatus;
        request.bodyWanted = &HttpRequest::isSuccess;
        StreamedRequest streamed(client, request);
        ASSERT_TRUE(spinUntil([&] { return streamed.finished(); }, 10000));
        ASSERT_TRUE(streamed.response()) << streamed.failure()->what();
        EXPECT_EQ(streamed.response()->status, row.status);
        EXPECT_EQ(streamed.response()->header(QString::fromLatin1(row.header)), QString::fromLatin1(row.value));
        EXPECT_EQ(streamed.response()->body.size(), row.bodySize);
        EXPECT_EQ(streamed.response()->text.size(), row.bodySize);
    }

    // A status the request does not accept still fails, with the head and no body.
    HttpRequest refused = HttpRequest::get(QStringLiteral("/down"));
    refused.bodyWanted = &HttpRequest::isSuccess;
    const std::optional<HttpFailure> failure = failureOf(client, refused);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), HttpFailureKind::badAnswer) << failure->what();
    ASSERT_TRUE(failure->response());
    EXPECT_EQ(failure->response()->status, 503);
    EXPECT_TRUE(failure->response()->body.isEmpty());
}
