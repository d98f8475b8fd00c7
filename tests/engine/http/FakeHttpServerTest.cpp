/*
 * Tests the FakeHttpServer helper by driving it through a real HttpClient. They cover the order in
 * which one-time and standing answers are served, and answers held until the test releases them in
 * arrival order. They also check that requests are recorded with their query, headers, body and
 * connection number, and that a fixed port is bound or rejected with a clear error. Requests are
 * sent with await, or with invokeKeptAlive when the test must keep going while they wait.
 */
#include "engine/async/KeptAlive.h"
#include "engine/http/HttpClient.h"
#include "tests/engine/http/HttpTestSupport.h"
#include "tests/support/FakeHttpServer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;

// The fake server is shared by the tests of every client built on HttpClient; these
// pin down the parts those tests lean on.

TEST(FakeHttpServer, OneTimeAnswersComeFirstThenTheStandingOne)
{
    FakeHttpServer server;
    // on sets the standing answer, while once queues one-time answers that are used first, in the
    // order added. The four sends therefore see 500, then 200, then 304 twice.
    server.on("GET", "/index", FakeHttpAnswer::json("{}", 304));
    server.once("GET", "/index", FakeHttpAnswer::json("{}", 500));
    server.once("GET", "/index", FakeHttpAnswer::json("{}", 200));
    HttpClient client(server.baseUrl(), quickLimits());

    QList<int> statuses;
    for (int i = 0; i < 4; ++i) {
        HttpRequest request = HttpRequest::get(QStringLiteral("/index"));
        // anyStatus stops 500 and 304 from becoming failures, so each status can simply be read.
        request.acceptStatus = HttpRequest::anyStatus;
        statuses.append(await(client.send(request)).status);
    }
    EXPECT_EQ(statuses, (QList<int>{500, 200, 304, 304}));
    // A path with no registered answer gets 404.
    EXPECT_EQ(await(client.send([] {
                  HttpRequest request = HttpRequest::get(QStringLiteral("/elsewhere"));
                  request.acceptStatus = HttpRequest::anyStatus;
                  request.responseType = HttpResponseType::text;
                  return request;
              }()))
                  .status,
              404);
}

TEST(FakeHttpServer, HeldAnswersWaitForTheTestAndGoOutInArrivalOrder)
{
    FakeHttpServer server;
    server.on("GET", "/session", [](const RecordedHttpRequest& request) {
        // The answer echoes the query value n, so the test can tell which request got which
        // answer. held() keeps the answer back until the test releases it.
        return FakeHttpAnswer::json("{\"n\":" + request.queryValue(QStringLiteral("n"))->toUtf8() + "}").held();
    });
    HttpClient client(server.baseUrl(), quickLimits());

    QList<int> answered;
    auto sendOne = [&](int n) -> QCoro::Task<> {
        HttpRequest request = HttpRequest::get(QStringLiteral("/session"));
        request.query.insert(QStringLiteral("n"), QString::number(n));
        // A long receive limit keeps the held request from timing out while the test waits.
        request.receiveTimeout = std::chrono::milliseconds(5000);
        const HttpResponse answer = co_await client.send(request);
        answered.append(answer.json.toObject().value(QStringLiteral("n")).toInt());
    };
    auto first = invokeKeptAlive(sendOne, 1);
    // Waiting for the first request to arrive before sending the second fixes the arrival order
    // that the release order is checked against.
    ASSERT_TRUE(server.waitForRequests(1));
    auto second = invokeKeptAlive(sendOne, 2);
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_TRUE(spinUntil([&] { return server.heldCount() == 2; }));
    EXPECT_TRUE(answered.isEmpty());

    // releaseOne sends the oldest held answer and returns whether there was one. It returns false
    // once none remain, as the last check shows.
    EXPECT_TRUE(server.releaseOne());
    ASSERT_TRUE(spinUntil([&] { return answered.size() == 1; }));
    // release sends every remaining held answer.
    server.release();
    ASSERT_TRUE(spinUntil([&] { return answered.size() == 2; }));
    EXPECT_EQ(answered, (QList<int>{1, 2}));
    EXPECT_FALSE(server.releaseOne());
}

TEST(FakeHttpServer, RecordsRequestsAndDelaysAnswers)
{
    FakeHttpServer server;
    // after(120) delays the answer, so the send cannot complete in under about that much time.
    server.on("POST", "/api/v1/games/440/report", FakeHttpAnswer::json("{}").after(120));
    HttpClient client(server.baseUrl(), quickLimits());

    HttpRequest request = HttpRequest::post(QStringLiteral("/api/v1/games/440/report"));
    request.query.insert(QStringLiteral("l"), QStringLiteral("english"));
    request.headers.set(QStringLiteral("If-None-Match"), QStringLiteral("\"abc\""));
    request.setJsonBody(QByteArray(R"({"b":1,"a":2})"));
    QElapsedTimer clock;
    clock.start();
    await(client.send(request));
    EXPECT_GE(clock.elapsed(), 100);

    ASSERT_EQ(server.requests().size(), 1);
    const RecordedHttpRequest& received = server.requests().first();
    EXPECT_EQ(received.method, QByteArray("POST"));
    EXPECT_EQ(received.path, QStringLiteral("/api/v1/games/440/report"));
    EXPECT_EQ(received.query, (QList<std::pair<QString, QString>>{{QStringLiteral("l"), QStringLiteral("english")}}));
    // Headers are looked up by their lower-case name even though the request sent If-None-Match.
    EXPECT_EQ(received.header("if-none-match"), QByteArray("\"abc\""));
    // The body is recorded byte for byte, with its key order unchanged.
    EXPECT_EQ(received.body, QByteArray(R"({"b":1,"a":2})"));
    // Connections are numbered from 1, and this one request used the first.
    EXPECT_EQ(received.connection, 1);
}

TEST(FakeHttpServer, TheFixedPortFormListensThereAndFailsLoudlyWhenItIsTaken)
{
    // A port the system just handed out is free again once its first holder goes.
    quint16 port = 0;
    {
        FakeHttpServer probe;
        port = probe.port();
    }
    // Binding the port the probe just released should succeed, and baseUrl then names that port on
    // 127.0.0.1.
    FakeHttpServer server(FakeHttpServer::Scheme::http, port);
    EXPECT_EQ(server.port(), port);
    EXPECT_EQ(server.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(port));

    try {
        // Binding a port that is already held must throw a runtime_error whose message includes
        // the port number.
        FakeHttpServer second(FakeHttpServer::Scheme::http, port);
        FAIL() << "a second server took a port already held";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf(QString::number(port)), -1) << error.what();
    }
}
