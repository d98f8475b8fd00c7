/*
 * Checks that each way an HttpClient request can go wrong ends in its own HttpFailure kind, and
 * that the failure carries the request, any answer and a message. A table of rows each builds a
 * Scenario against a local FakeHttpServer, a refused port, a listener that never accepts, or an
 * HTTPS server nobody trusts. The loop sends each one from a kept-alive coroutine and spins the
 * event loop until it ends. It then checks the kind, status, elapsed time and whether the server
 * recorded the request. Two further tests check what a 404 failure carries, and that failure
 * messages hold no header values, query values or bodies.
 */
#include "engine/async/KeptAlive.h"
#include "engine/http/HttpClient.h"
#include "engine/http/HttpsTrust.h"
#include "tests/engine/http/HttpTestSupport.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/StalledListener.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// A port that refuses connections: taken, then given back.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port; closing the server right after gives it back, so a
    // connect to it is refused unless something else takes it meanwhile.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// What one row of the failure table sets up: a base URL, a request, and whatever must
// stay alive while it runs.
struct Scenario {
    QString baseUrl;
    HttpRequest request;
    // Called by the test loop only after the fake server has recorded one request, so it can act
    // on a request that is already in flight.
    std::function<void()> whileWaiting; // runs once the request reached the server
    // Holds a reference of any type, such as the stalled listener or the TLS server, for as long
    // as the scenario lives.
    std::shared_ptr<void> keepAlive;
};

} // namespace

TEST(HttpFailure, EachWayARequestCanFailHasItsKind)
{
    // With no trust installed, the TLS server's test certificate is not trusted, which the
    // "untrusted certificate" row depends on.
    HttpsTrust::uninstall();
    FakeHttpServer server;
    // A held answer never comes, so the client's receive limit ends the wait.
    server.on("GET", "/held", FakeHttpAnswer::json("{}").held());
    server.on("GET", "/missing", FakeHttpAnswer::text("no such game", 404));
    server.on("GET", "/drop", FakeHttpAnswer::dropped());
    // Made shared so that a row's Scenario can keep it alive through keepAlive.
    auto tlsServer = std::make_shared<FakeHttpServer>(FakeHttpServer::Scheme::https);
    tlsServer->on("GET", "/ping", FakeHttpAnswer::json("{}"));
    auto stalled = std::make_shared<StalledListener>();

    struct Row {
        const char* name;
        std::function<Scenario()> setUp;
        HttpFailureKind kind;
        // Set only for rows where an answer arrives; the loop expects failure->response() to exist
        // exactly when this does.
        std::optional<int> status;
        // Only the plain-HTTP server is checked, so rows aimed at the refused port, the stalled
        // listener or the TLS server expect false.
        bool reachesServer;
    };
    const std::vector<Row> rows{
        {"refused port", [] { return Scenario{QStringLiteral("http://127.0.0.1:%1").arg(closedPort()), HttpRequest::get(QStringLiteral("/x")), {}, {}}; },
         HttpFailureKind::connectionError, std::nullopt, false},
        {"never accepted", [&] { return Scenario{stalled->baseUrl(), HttpRequest::get(QStringLiteral("/x")), {}, stalled}; },
         HttpFailureKind::connectTimeout, std::nullopt, false},
        {"held answer", [&] { return Scenario{server.baseUrl(), HttpRequest::get(QStringLiteral("/held")), {}, {}}; },
         HttpFailureKind::receiveTimeout, std::nullopt, true},
        {"404 with a body", [&] { return Scenario{server.baseUrl(), HttpRequest::get(QStringLiteral("/missing")), {}, {}}; },
         HttpFailureKind::badAnswer, 404, true},
        {"dropped connection", [&] { return Scenario{server.baseUrl(), HttpRequest::get(QStringLiteral("/drop")), {}, {}}; },
         HttpFailureKind::connectionError, std::nullopt, true},
        {"untrusted certificate",
         [&] {
             HttpRequest request = HttpRequest::get(QStringLiteral("/ping"));
             // Widens the connect limit so that a slow handshake does not end as connectTimeout
             // before the certificate check can fail.
             request.connectTimeout = roomForHandshakes().connectTimeout;
             return Scenario{tlsServer->baseUrl(), request, {}, tlsServer};
         },
         HttpFailureKind::badCertificate, std::nullopt, false},
        {"cancelled before sending",
         [&] {
             HttpRequest request = HttpRequest::get(QStringLiteral("/held"));
             // The token is created inside the request and cancelled before the send, so the
             // request must fail as cancellation without reaching the server.
             request.cancelToken.emplace().cancel();
             return Scenario{server.baseUrl(), request, {}, {}};
         },
         HttpFailureKind::cancellation, std::nullopt, false},
        {"cancelled while waiting",
         [&] {
             HttpRequest request = HttpRequest::get(QStringLiteral("/held"));
             CancelToken token;
             request.cancelToken = token;
             // 5000 ms is above the loop's 4500 ms check, so if the receive limit ended this row
             // instead of the cancel, the timing check would also fail.
             request.receiveTimeout = std::chrono::milliseconds(5000);
             // The test relies on the copy captured here cancelling the same request that carries
             // the token.
             return Scenario{server.baseUrl(), request, [token]() mutable { token.cancel(); }, {}};
         },
         HttpFailureKind::cancellation, std::nullopt, true},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the requests from earlier rows so that reachesServer reflects only this row.
        server.clearRequests();
        Scenario scenario = row.setUp();
        // quickLimits gives 250 ms for both connect and receive.
        HttpClient client(scenario.baseUrl, quickLimits());
        std::optional<HttpFailure> failure;
        bool finished = false;
        QElapsedTimer clock;
        clock.start();
        // The lambda captures locals by reference; that holds because the loop spins until
        // finished before leaving the iteration.
        auto running = invokeKeptAlive([&]() -> QCoro::Task<> {
            try {
                co_await client.send(scenario.request);
            } catch (const HttpFailure& caught) {
                failure = caught;
            }
            finished = true;
        });
        if (scenario.whileWaiting) {
            // The 'cancelled while waiting' row must cancel only after the server has the request,
            // otherwise it would test the same case as cancelling before sending.
            ASSERT_TRUE(server.waitForRequests(1));
            scenario.whileWaiting();
        }
        // Spins the event loop for up to 6000 ms; the send runs only while the loop is spun.
        ASSERT_TRUE(spinUntil([&] { return finished; }, 6000));
        EXPECT_LT(clock.elapsed(), 4500) << "a limit did not end the wait";

        ASSERT_TRUE(failure) << "the request succeeded";
        EXPECT_EQ(failure->kind(), row.kind) << failure->what();
        EXPECT_EQ(failure->request().path, scenario.request.path);
        // An answer object is expected exactly when the row names a status; 404 is the only such
        // row.
        EXPECT_EQ(failure->response().has_value(), row.status.has_value());
        if (row.status && failure->response()) {
            EXPECT_EQ(failure->response()->status, *row.status);
        }
        EXPECT_FALSE(failure->message().isEmpty());
        EXPECT_EQ(!server.requests().isEmpty(), row.reachesServer);
    }
}

TEST(HttpFailure, ANotFoundFailureCarriesTheRequestAndTheAnswer)
{
    FakeHttpServer server;
    server.on("GET", "/games/7", FakeHttpAnswer::text("no such game", 404).withHeader("x-kestrovin-reason", "not-published"));
    HttpClient client(server.baseUrl(), quickLimits());

    HttpRequest request = HttpRequest::get(QStringLiteral("/games/7"));
    // Set in lower case and read back capitalised below, so the test expects header names to match
    // regardless of case.
    request.headers.set(QStringLiteral("if-none-match"), QStringLiteral("\"v1\""));
    request.query.insert(QStringLiteral("l"), QStringLiteral("english"));
    // The extra values are not shown going to the server; the test expects them to ride along on
    // the failure's copy of the request.
    request.extra.insert(QStringLiteral("retried"), true);
    const auto failure = failureOf(client, request);

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->request().headers.value(QStringLiteral("If-None-Match")), QStringLiteral("\"v1\""));
    EXPECT_EQ(failure->request().query.value(QStringLiteral("l")), QStringLiteral("english"));
    EXPECT_EQ(failure->request().extra.value(QStringLiteral("retried")), QVariant(true));
    ASSERT_TRUE(failure->response());
    EXPECT_EQ(failure->response()->status, 404);
    EXPECT_EQ(failure->response()->header(QStringLiteral("X-Kestrovin-Reason")), QStringLiteral("not-published"));
    EXPECT_EQ(failure->response()->body, QByteArray("no such game"));
    // The message holds only the method, the path and the status, with none of the header, query
    // or body set above.
    EXPECT_EQ(failure->message(), QStringLiteral("GET /games/7: status 404"));
}

TEST(HttpFailure, TheMessageNeverHoldsHeaderValuesQueryValuesOrBodies)
{
    FakeHttpServer server;
    // A 401 whose body and challenge header both hold secrets, which the message must not repeat.
    server.on("GET", "/refused", FakeHttpAnswer::text("body-secret-7f3a", 401).withHeader("www-authenticate", "Bearer header-secret-91c2"));
    server.on("GET", "/held", FakeHttpAnswer::json("{}").held());
    // Truncated JSON, so the answer cannot be parsed and may end as HttpFormatError rather than
    // HttpFailure.
    server.on("GET", "/garbled", FakeHttpAnswer::json("{\"token\":\"body-secret-7f3a\""));
    HttpClient client(server.baseUrl(), quickLimits());

    const QStringList secrets{QStringLiteral("token-secret-4e8d"), QStringLiteral("query-secret-b2c0"),
                              QStringLiteral("body-secret-7f3a"), QStringLiteral("header-secret-91c2")};
    // Both message() and what() are checked, since either could end up in a log.
    auto expectClean = [&](const QString& message, const char* what) {
        for (const QString& secret : secrets) {
            EXPECT_FALSE(message.contains(secret)) << message.toStdString();
            EXPECT_FALSE(QString::fromUtf8(what).contains(secret)) << what;
        }
    };
    for (const char* path : {"/refused", "/held", "/garbled"}) {
        HttpRequest request = HttpRequest::get(QString::fromLatin1(path));
        request.headers.set(QStringLiteral("authorization"), QStringLiteral("Bearer token-secret-4e8d"));
        request.query.insert(QStringLiteral("key"), QStringLiteral("query-secret-b2c0"));
        try {
            await(client.send(request));
            ADD_FAILURE() << path << " succeeded";
        } catch (const HttpFailure& failure) {
            expectClean(failure.message(), failure.what());
        } catch (const HttpFormatError& error) {
            expectClean(error.message(), error.what());
        }
    }
}
