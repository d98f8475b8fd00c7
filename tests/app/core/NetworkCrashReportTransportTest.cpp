/*
 * Tests NetworkCrashReportTransport against a local FakeHttpServer, with the process clock
 * replaced by a VirtualClock so hold-back periods move only when a test calls advance. send queues
 * an envelope, pendingCount reports the queue, and flush drives the queued sends under a time
 * limit in milliseconds. A 429 answer makes the transport hold back later envelopes for a period
 * read from Retry-After; timeouts and other statuses drop the envelope without holding back.
 */
#include "app/core/NetworkCrashReportTransport.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "tests/support/Await.h"
#include "tests/support/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace kestrovin;
using namespace std::chrono_literals;
using namespace kestrovin::test;

namespace {

const QString envelopePath = QStringLiteral("/api/7/envelope/");

class CrashTransportTest : public ::testing::Test {
protected:
    // The key travels in the query string; the first test checks that it arrives and that no
    // cookie header goes with the request.
    QUrl envelopeUrl() const { return QUrl(server.baseUrl() + envelopePath + QStringLiteral("?sentry_key=abc")); }

    void sendOne(NetworkCrashReportTransport& transport, const QByteArray& body = "envelope")
    {
        transport.send(envelopeUrl(), {{"Content-Type", "application/x-sentry-envelope"}}, body);
    }

    VirtualClock clock;
    // Constructed after clock and destroyed before it, so the override never refers to a destroyed
    // clock.
    ClockOverride useClock{clock};
    FakeHttpServer server;
};

HttpClientOptions limits(std::chrono::milliseconds connect, std::chrono::milliseconds receive)
{
    HttpClientOptions options;
    options.connectTimeout = connect;
    options.receiveTimeout = receive;
    return options;
}

// Starts a flush and reports its end in `done`.
void startFlush(NetworkCrashReportTransport* transport, int timeoutMs, bool* done)
{
    // QCoro tasks start eagerly, so this lambda runs up to its await even though the task it
    // returns is discarded. It sets the flag once the flush ends, while the test keeps advancing
    // the clock itself.
    [](QCoro::Task<> flushing, bool* ended) -> QCoro::Task<> {
        co_await std::move(flushing);
        *ended = true;
    }(transport->flush(timeoutMs), done);
}

} // namespace

TEST_F(CrashTransportTest, PostsEachEnvelopeAndHoldsBackAsLongAsA429Asks)
{
    struct Row {
        const char* name;
        FakeHttpAnswer answer;
        std::chrono::seconds holdsBack; // zero: the next envelope goes at once
    };
    // No hold-back after a success or a server error. A 429 holds back for Retry-After seconds
    // capped at 3600, so 3601 and values too large for 64 bits all give an hour. A missing,
    // negative or date-valued header gives 60 seconds.
    const Row rows[] = {
        {"2xx", FakeHttpAnswer::json("{\"id\":\"1\"}"), 0s},
        {"5xx", FakeHttpAnswer::withStatus(503), 0s},
        {"429 with retry-after", FakeHttpAnswer::withStatus(429).withHeader("Retry-After", "30"), 30s},
        {"429 without retry-after", FakeHttpAnswer::withStatus(429), 60s},
        {"429 with the largest 64-bit retry-after",
         FakeHttpAnswer::withStatus(429).withHeader("Retry-After", "9223372036854775807"), 3600s},
        {"429 with a retry-after past 64 bits",
         FakeHttpAnswer::withStatus(429).withHeader("Retry-After", "184467440737095516160"), 3600s},
        {"429 with a retry-after just past an hour", FakeHttpAnswer::withStatus(429).withHeader("Retry-After", "3601"), 3600s},
        {"429 with a negative retry-after", FakeHttpAnswer::withStatus(429).withHeader("Retry-After", "-5"), 60s},
        {"429 with a date", FakeHttpAnswer::withStatus(429).withHeader("Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"), 60s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.clearRequests();
        server.on("POST", envelopePath, row.answer);
        NetworkCrashReportTransport transport(limits(2000ms, 2000ms));
        // The row name is the body, so each recorded request can be matched to its row.
        sendOne(transport, row.name);
        EXPECT_EQ(transport.pendingCount(), 1);
        await(transport.flush(2000));
        EXPECT_EQ(transport.pendingCount(), 0);
        ASSERT_EQ(server.requests().size(), 1);
        const RecordedHttpRequest& sent = server.requests().constFirst();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.path, envelopePath);
        EXPECT_EQ(sent.queryValue(QStringLiteral("sentry_key")), QStringLiteral("abc"));
        EXPECT_EQ(sent.header("content-type").value_or(QByteArray()), QByteArray("application/x-sentry-envelope"));
        EXPECT_EQ(sent.body, QByteArray(row.name));
        EXPECT_FALSE(sent.header("cookie").has_value());

        EXPECT_EQ(transport.isHoldingBack(), row.holdsBack > 0s);
        if (row.holdsBack > 0s) {
            // An envelope sent while holding back is not queued: pendingCount stays 0, and below
            // only one more request reaches the server.
            sendOne(transport);
            EXPECT_EQ(transport.pendingCount(), 0) << "an envelope went while held back";
            // Stopping 1 ms short and then stepping across shows the hold-back ends exactly when
            // the period runs out.
            clock.advance(row.holdsBack - 1ms);
            EXPECT_TRUE(transport.isHoldingBack());
            clock.advance(1ms);
            EXPECT_FALSE(transport.isHoldingBack());
        }
        sendOne(transport);
        await(transport.flush(2000));
        EXPECT_EQ(server.requests().size(), 2);
    }
}

TEST_F(CrashTransportTest, ASendThatTimesOutIsDroppedAndTheNextOneGoes)
{
    // held() keeps the answer back until release, so the 200 ms receive limit ends the send. The
    // envelope is then dropped, not retried, and a timeout starts no hold-back.
    server.on("POST", envelopePath, FakeHttpAnswer::json("{}").held());
    NetworkCrashReportTransport transport(limits(2000ms, 200ms));
    sendOne(transport);
    // The flush's own limit is on the virtual clock, which stands still: it ends with the send.
    await(transport.flush(2000));
    EXPECT_EQ(transport.pendingCount(), 0);
    EXPECT_FALSE(transport.isHoldingBack());
    server.release();

    server.on("POST", envelopePath, FakeHttpAnswer::json("{}"));
    sendOne(transport);
    await(transport.flush(2000));
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(CrashTransportTest, AFlushAtCloseEndsWithinItsTimeWhileAnAnswerIsHeld)
{
    // With default options the held answer keeps the send in flight, so the flush can end only
    // through its own 2000 ms limit counted on the virtual clock.
    server.on("POST", envelopePath, FakeHttpAnswer::json("{}").held());
    {
        NetworkCrashReportTransport transport;
        sendOne(transport);
        // The request must reach the server first, so the send is in flight when the flush starts.
        ASSERT_TRUE(server.waitForRequests(1));
        bool done = false;
        startFlush(&transport, 2000, &done);
        clock.advance(1999ms);
        EXPECT_FALSE(done);
        clock.advance(1ms);
        clock.settle();
        EXPECT_TRUE(done);
        // The flush gives up without finishing the send, so the envelope still counts as pending
        // while the transport is destroyed at the end of this block, with the answer still held.
        EXPECT_EQ(transport.pendingCount(), 1);
    }
    server.release();
}
