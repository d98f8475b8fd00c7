/*
 * Tests HttpClient's interceptor hooks. A request step can rewrite or refuse a request before it
 * is sent. An error step can turn a failure into an answer by resending through the same client. A
 * QueuedHttpInterceptor runs its steps of each kind one request at a time. The three interceptors
 * are defined here, and each test uses a FakeHttpServer to count and inspect what actually
 * arrived.
 */
#include "engine/async/KeptAlive.h"
#include "engine/http/HttpClient.h"
#include "engine/http/QueuedHttpInterceptor.h"
#include "tests/engine/http/HttpTestSupport.h"
#include "tests/support/FakeHttpServer.h"

#include <QCoro/QCoroTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

// Adds a first bearer token to requests that have none, and refuses "/forbidden" by throwing from
// the request step.
class StampingInterceptor : public HttpInterceptor {
public:
    QCoro::Task<HttpRequest> onRequest(HttpRequest request) override
    {
        if (request.path == QLatin1String("/forbidden"))
            throw std::runtime_error("refused by the interceptor");
        // Leaving an existing header alone lets a resent request keep the fresh token that
        // ResendOnceInterceptor set.
        if (!request.headers.contains(QStringLiteral("authorization")))
            request.headers.set(QStringLiteral("authorization"), QStringLiteral("Bearer first"));
        co_return request;
    }
};

// Resends a refused request once with a fresh token, through the same client.
class ResendOnceInterceptor : public HttpInterceptor {
public:
    explicit ResendOnceInterceptor(HttpClient* client)
        : m_client(client)
    {
    }

    QCoro::Task<HttpResponse> onError(HttpFailure failure) override
    {
        const bool refused = failure.response() && failure.response()->status == 401;
        // The retried flag ends the loop: the resend comes back here on a second 401, finds the
        // flag set and rethrows, so each request is sent at most twice.
        if (!refused || failure.request().extra.value(QStringLiteral("retried")).toBool())
            throw failure;
        HttpRequest again = failure.request();
        again.headers.set(QStringLiteral("authorization"), QStringLiteral("Bearer fresh"));
        again.extra.insert(QStringLiteral("retried"), true);
        ++resends;
        // A failure of the resend propagates out of this co_await to the original caller.
        co_return co_await m_client->send(again);
    }

    // Counts resends over the interceptor's lifetime, across all requests of a test.
    int resends = 0;

private:
    // Not owned; the client must outlive every error step that uses it.
    HttpClient* m_client;
};

// Records when each step starts and ends; every step takes a while.
class SlowQueuedInterceptor : public QueuedHttpInterceptor {
public:
    QStringList events;

protected:
    QCoro::Task<HttpRequest> handleRequest(HttpRequest request) override
    {
        events.append(QStringLiteral("request start ") + request.path);
        // "/one" sleeps 80 ms and "/two" 10 ms, so without queuing "/two" would finish its step
        // first.
        co_await QCoro::sleepFor(request.path == QLatin1String("/one") ? 80ms : 10ms);
        events.append(QStringLiteral("request end ") + request.path);
        co_return request;
    }

    QCoro::Task<HttpResponse> handleError(HttpFailure failure) override
    {
        events.append(QStringLiteral("error start ") + failure.request().path);
        co_await QCoro::sleepFor(failure.request().path == QLatin1String("/one") ? 80ms : 10ms);
        events.append(QStringLiteral("error end ") + failure.request().path);
        // Rethrowing lets the failure reach the caller, where the test counts it.
        throw failure;
    }
};

} // namespace

TEST(HttpInterceptor, TheRequestStepChangesOrRefusesTheRequest)
{
    FakeHttpServer server;
    server.on("GET", "/games", FakeHttpAnswer::json("{}"));
    HttpClient client(server.baseUrl(), quickLimits());
    client.addInterceptor(std::make_shared<StampingInterceptor>());

    const HttpResponse answer = await(client.send(HttpRequest::get(QStringLiteral("/games"))));
    // Checks the header as the server received it, not only on the answer's copy of the request.
    EXPECT_EQ(server.requests().first().header("authorization"), QByteArray("Bearer first"));
    EXPECT_EQ(answer.request.headers.value(QStringLiteral("authorization")), QStringLiteral("Bearer first"));

    EXPECT_THROW(await(client.send(HttpRequest::get(QStringLiteral("/forbidden")))), std::runtime_error);
    // Only the earlier "/games" request arrived; the refused one was stopped before sending.
    EXPECT_EQ(server.requests().size(), 1) << "a refused request was sent";
}

TEST(HttpInterceptor, TheErrorStepResolvesAFailureByResendingOnce)
{
    FakeHttpServer server;
    server.on("GET", "/stats", [](const RecordedHttpRequest& request) {
        return request.header("authorization") == QByteArray("Bearer fresh") ? FakeHttpAnswer::json(R"({"ok":true})")
                                                                                : FakeHttpAnswer::json("{}", 401);
    });
    server.on("GET", "/always-refused", FakeHttpAnswer::json("{}", 401));
    HttpClient client(server.baseUrl(), quickLimits());
    // Stamping is added first, so the first attempt carries "Bearer first" and is refused with
    // 401.
    client.addInterceptor(std::make_shared<StampingInterceptor>());
    auto resender = std::make_shared<ResendOnceInterceptor>(&client);
    client.addInterceptor(resender);

    const HttpResponse answer = await(client.send(HttpRequest::get(QStringLiteral("/stats"))));
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.json.toObject().value(QStringLiteral("ok")).toBool());
    // Two requests: the stamped one refused with 401, then the resend with the fresh token that
    // gets ok.
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(resender->resends, 1);

    // The resend is refused again: its failure reaches the caller, and nothing more is sent.
    const auto failure = failureOf(client, HttpRequest::get(QStringLiteral("/always-refused")));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->response()->status, 401);
    EXPECT_TRUE(failure->request().extra.value(QStringLiteral("retried")).toBool());
    // The first attempt and one resend, both refused; the retried flag stopped a third.
    EXPECT_EQ(server.requestsTo("GET", QStringLiteral("/always-refused")).size(), 2);
    // One resend from "/stats" plus one from "/always-refused".
    EXPECT_EQ(resender->resends, 2);
}

TEST(HttpInterceptor, AQueuedInterceptorRunsEachKindOfStepOneRequestAtATime)
{
    FakeHttpServer server;
    // Both paths answer 500, so every request fails and goes through the error step as well.
    server.on("GET", "/one", FakeHttpAnswer::json("{}", 500));
    server.on("GET", "/two", FakeHttpAnswer::json("{}", 500));
    HttpClient client(server.baseUrl(), quickLimits());
    auto queued = std::make_shared<SlowQueuedInterceptor>();
    client.addInterceptor(queued);

    int failures = 0;
    auto sendOne = [&](QString path) -> QCoro::Task<> {
        try {
            co_await client.send(HttpRequest::get(path));
        } catch (const HttpFailure&) {
            ++failures;
        }
    };
    auto first = invokeKeptAlive(sendOne, QStringLiteral("/one"));
    auto second = invokeKeptAlive(sendOne, QStringLiteral("/two"));
    ASSERT_TRUE(spinUntil([&] { return failures == 2; }));

    // "/one" asked first and its steps take longer, yet "/two" waits for each of them.
    const QStringList requestSteps = queued->events.filter(QStringLiteral("request"));
    EXPECT_EQ(requestSteps, (QStringList{QStringLiteral("request start /one"), QStringLiteral("request end /one"),
                                         QStringLiteral("request start /two"), QStringLiteral("request end /two")}));
    const QStringList errorSteps = queued->events.filter(QStringLiteral("error"));
    // One start and one end for each of the two requests.
    ASSERT_EQ(errorSteps.size(), 4);
    // Which path goes first is not fixed for error steps, but each start must be followed directly
    // by its own end, which proves no two error steps overlapped.
    for (int i = 0; i < 4; i += 2) {
        EXPECT_TRUE(errorSteps[i].startsWith(QStringLiteral("error start")));
        EXPECT_EQ(errorSteps[i + 1], QString(errorSteps[i]).replace(QStringLiteral("start"), QStringLiteral("end")))
            << "error steps overlapped: " << errorSteps.join(QStringLiteral(", ")).toStdString();
    }
}
