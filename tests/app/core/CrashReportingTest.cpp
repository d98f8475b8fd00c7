/*
 * Exercises crash reporting from the pieces to the running client. It covers the throttle that
 * drops repeated error texts and the scrubbing of user paths, 17-digit account numbers and
 * 32-digit keys. It also covers parsing of the client key (DSN) and of stack-trace lines. A live
 * client posts envelopes to a FakeCrashEndpoint. The fixture tests share one process-wide client,
 * started through CrashReportClient::start with configureCrashReporting, so each test stops it in
 * TearDown. logInfo lines travel only as breadcrumbs, while logError lines become events.
 */
#include "app/core/AppLog.h"
#include "app/core/CrashReportClient.h"
#include "app/core/CrashReportDsn.h"
#include "app/core/CrashReporting.h"
#include "app/core/ErrorReportThrottle.h"
#include "app/core/TracedError.h"
#include "engine/async/KeptAlive.h"
#include "tests/app/core/FakeCrashEndpoint.h"
#include "tests/support/Await.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace kestrovin;
using kestrovin::test::await;
using kestrovin::test::FakeCrashEndpoint;
using kestrovin::test::spinUntil;

namespace {

// 32 lowercase hex digits, the form of a generated installation id, which is expected back as the
// event's user id.
const QString installationId = QStringLiteral("00112233445566778899aabbccddeeff");

// Starts the client the way start-up does, with an app that does nothing.
void startReporting(const QString& dsn, const QString& userId = installationId)
{
    // Options come from configureCrashReporting with the given DSN. The app runs through
    // runAppWithCrashUser, so events carry userId, and the app body itself returns at once.
    await(CrashReportClient::start([dsn](CrashReportOptions& options) { configureCrashReporting(options, dsn); },
                                   keptAlive([userId]() -> QCoro::Task<> {
                                       co_await runAppWithCrashUser(userId, []() -> QCoro::Task<> { co_return; });
                                   })));
}

// Lets queued sends and sockets run for a moment, to show that nothing more arrives.
void settle()
{
    // The predicate never holds, so this always spins for the whole 150 timeout, letting pending
    // sends and socket reads run.
    spinUntil([] { return false; }, 150);
}

class CrashReporting : public ::testing::Test {
protected:
    // Stopping after every test keeps the shared client from carrying into the next one.
    // stopCrashReporting does nothing when no client runs.
    void TearDown() override { await(stopCrashReporting()); }
    FakeCrashEndpoint endpoint;
};

} // namespace

// The throttle keys on the text alone. It accepts a text again only once 300 s (300,000,000 µs)
// have passed since that text was last accepted. Rejections do not restart the window: "a" is
// rejected at 1 and 299,999,999, yet accepted at exactly 300,000,000.
TEST(ErrorReportThrottle, OneReportPerTextIn300Seconds)
{
    ErrorReportThrottle throttle;
    struct Row {
        const char* text;
        qint64 atMicros;
        bool accepted;
    };
    const Row rows[] = {
        {"a", 0, true},
        {"a", 1, false},
        {"b", 1, true},              // the key is the text alone
        {"a", 299'999'999, false},   // still inside the window
        {"a", 300'000'000, true},    // 300 s after the accepted one
        {"a", 300'000'001, false},
        {"b", 300'000'001, true},    // pruned at 300 s of age
    };
    // Rows run in order against one throttle, so each depends on earlier acceptances. For example,
    // "b" at 300,000,001 is 300,000,000 µs after its acceptance at 1, so it is accepted again.
    for (const Row& row : rows)
        EXPECT_EQ(throttle.acceptReport(QString::fromLatin1(row.text), row.atMicros), row.accepted)
            << row.text << " at " << row.atMicros;
}

TEST(CrashScrub, ReplacementsOnOneText)
{
    struct Row {
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        {"/Users/alice/Library/x.vdf", "/Users/<user>/Library/x.vdf"},
        {"open /home/bob/.steam failed", "open /home/<user>/.steam failed"},
        {R"(C:\Users\carol\AppData)", R"(C:\Users\<user>\AppData)"},
        {"/Users/ alone", "/Users/ alone"},
        {"id 76561198012345678 and x76561198012345678y", "id <steamid> and x<steamid>y"},
        {"7656119801234567", "7656119801234567"}, // 16 digits
        {"?key=0123456789abcdef0123456789ABCDEF&x", "?key=<redacted>&x"},
        {"key=0123456789abcdef0123456789abcdef0", "key=<redacted>0"},
        {"key=0123456789abcdef0123456789abcde", "key=0123456789abcdef0123456789abcde"}, // 31 digits
        {"KEY=0123456789abcdef0123456789abcdef", "KEY=0123456789abcdef0123456789abcdef"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(scrubCrashText(QString::fromLatin1(row.in)), QString::fromLatin1(row.out)) << row.in;
}

// Fills every text-bearing part of a CrashEvent, including nested JSON in breadcrumb data, tags,
// extra and contexts, plus the request URL. It then checks the serialized scrubbed event: no
// planted name, number or key survives, and server_name is dropped entirely. The frame path keeps
// its shape, and the URL query keeps its other parameters.
TEST(CrashScrub, CoversEveryTextOfAnEvent)
{
    CrashEvent event;
    event.serverName = QStringLiteral("alices-mac");
    event.message = QStringLiteral("/home/alice");
    event.exceptions.append({QStringLiteral("E"), QStringLiteral("profile 76561198000000001"),
                             QList<CrashEvent::Frame>{{QStringLiteral("f"), QStringLiteral("/Users/alice/app/lib.so"),
                                                       QStringLiteral("lib.so"), QStringLiteral("0x1")}}});
    event.breadcrumbs.append({QDateTime::currentDateTimeUtc(), QStringLiteral("log"), QStringLiteral("info"),
                              QStringLiteral("[steam] 76561198000000002"),
                              QJsonObject{{QStringLiteral("account"), QStringLiteral("76561198000000003")},
                                          {QStringLiteral("paths"), QJsonArray{QStringLiteral("/home/dave/x")}}}});
    event.tags = QJsonObject{{QStringLiteral("steamid"), QStringLiteral("76561198000000004")}};
    event.extra = QJsonObject{{QStringLiteral("nested"), QJsonObject{{QStringLiteral("p"), QStringLiteral("/Users/erin")}}}};
    event.contexts = QJsonObject{{QStringLiteral("app"), QJsonObject{{QStringLiteral("home"), QStringLiteral("/home/frank")}}}};
    event.requestUrl = QStringLiteral("https://api.example/x?key=0123456789abcdef0123456789abcdef&steamid=76561198000000005");

    const QByteArray json = scrubCrashEvent(event).toJson().toCompactJson();
    // The 16-digit prefix is shared by every number planted above, so one check covers all five.
    for (const char* leaked : {"alice", "7656119800000000", "dave", "erin", "frank", "0123456789abcdef"})
        EXPECT_FALSE(json.contains(leaked)) << leaked << " in " << json.constData();
    EXPECT_FALSE(json.contains("server_name"));
    EXPECT_TRUE(json.contains(R"("abs_path":"/Users/<user>/app/lib.so")")) << json.constData();
    EXPECT_TRUE(json.contains("key=<redacted>&steamid=<steamid>")) << json.constData();
}

TEST(CrashReportDsn, ParsesTheClientKey)
{
    const auto dsn = CrashReportDsn::parse(QStringLiteral("https://abc123@o1.ingest.example.io/4507"));
    ASSERT_TRUE(dsn);
    EXPECT_EQ(dsn->publicKey, QStringLiteral("abc123"));
    EXPECT_EQ(dsn->envelopeUrl.toString(), QStringLiteral("https://o1.ingest.example.io/api/4507/envelope/"));
    EXPECT_EQ(CrashReportDsn::parse(QStringLiteral("http://k@127.0.0.1:9000/sub/7"))->envelopeUrl.toString(),
              QStringLiteral("http://127.0.0.1:9000/sub/api/7/envelope/"));
    for (const char* bad : {"", "https://o1.ingest.example.io/4507", "https://k@host/", "https://k@host/abc",
                            "ftp://k@host/1", "not a url"})
        EXPECT_FALSE(CrashReportDsn::parse(QString::fromLatin1(bad))) << bad;
}

// Input lines run innermost call first, and the frames come out reversed, so the last line becomes
// frames[0]. A path(function+offset) [address] line fills absPath, filename (the last path part),
// function and instructionAddr. An unparsable line is kept whole as the function name.
TEST(CrashStackTrace, FramesComeOutermostFirstWithPathsAndFileNames)
{
    const auto frames = framesFromStackTrace(QStringLiteral(
        "/opt/k/libapp.so(kestrovin::inner()+0x1a) [0x7f0000000010]\n/opt/k/kestrovin(main+0x5) [0x400000]\nweird line"));
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0].function, QStringLiteral("weird line"));
    EXPECT_EQ(frames[1].absPath, QStringLiteral("/opt/k/kestrovin"));
    EXPECT_EQ(frames[2].function, QStringLiteral("kestrovin::inner()"));
    EXPECT_EQ(frames[2].filename, QStringLiteral("libapp.so"));
    EXPECT_EQ(frames[2].instructionAddr, QStringLiteral("0x7f0000000010"));
}

// Four log lines give exactly two requests. The info line only becomes a breadcrumb, and the two
// "[net]" errors share a text, so the throttle keeps the first. The "[cache]" error makes the
// second event.
TEST_F(CrashReporting, ErrorLinesAreReportedScrubbedForTheInstallation)
{
    startReporting(endpoint.dsn());
    ASSERT_TRUE(CrashReportClient::isRunning());

    logInfo(QStringLiteral("[steam] account 76561198000000002 under /Users/bob/Library"));
    logError(QStringLiteral("[net] request failed"),
             std::make_exception_ptr(TracedError(QStringLiteral("profile 76561198000000001 is private"))));
    logError(QStringLiteral("[net] request failed"), std::make_exception_ptr(std::runtime_error("another")));
    logError(QStringLiteral("[cache] cannot read /home/carol/cache.json"));
    // Waits for the two expected posts, then settles, so that a third post, if any were sent,
    // would be counted.
    ASSERT_TRUE(spinUntil([&] { return endpoint.requests().size() >= 2; }));
    settle();
    ASSERT_EQ(endpoint.requests().size(), 2); // the second "[net]" line fell to the throttle

    const auto& first = endpoint.requests()[0];
    EXPECT_EQ(first.method, "POST");
    // The endpoint's DSN ends in /42, so the envelope goes to /api/42/envelope/.
    EXPECT_EQ(first.path, "/api/42/envelope/");
    EXPECT_EQ(first.header("Content-Type"), "application/x-sentry-envelope");
    // The auth header carries the public key from the endpoint's default dsn().
    EXPECT_TRUE(first.header("X-Sentry-Auth").contains("sentry_key=0123456789abcdef0123456789abcdef"));
    const QJsonObject event = first.event();
    EXPECT_EQ(event.value(QStringLiteral("environment")).toString(), QStringLiteral("production"));
    EXPECT_EQ(event.value(QStringLiteral("user")).toObject(), (QJsonObject{{QStringLiteral("id"), installationId}}));
    EXPECT_FALSE(event.contains(QStringLiteral("server_name")));
    const QJsonObject exception = event[QStringLiteral("exception")][QStringLiteral("values")][0].toObject();
    // With an exception attached, the event describes that error: its full type name and scrubbed
    // message, with a stack trace. The log line's own text is not sent.
    EXPECT_EQ(exception.value(QStringLiteral("type")).toString(), QStringLiteral("kestrovin::TracedError"));
    EXPECT_EQ(exception.value(QStringLiteral("value")).toString(), QStringLiteral("profile <steamid> is private"));
    EXPECT_FALSE(exception[QStringLiteral("stacktrace")][QStringLiteral("frames")].toArray().isEmpty());
    const QString crumbs = QString::fromUtf8(QJsonDocument(event[QStringLiteral("breadcrumbs")].toObject()).toJson());
    EXPECT_TRUE(crumbs.contains(QStringLiteral("[steam] account <steamid> under /Users/<user>/Library"))) << crumbs.toStdString();
    EXPECT_FALSE(first.body.contains("[net] request failed")); // the error is reported, not the text

    const QJsonObject second = endpoint.requests()[1].event()[QStringLiteral("exception")][QStringLiteral("values")][0].toObject();
    // Without an exception, the scrubbed log text itself becomes the exception value, and no stack
    // trace is attached.
    EXPECT_EQ(second.value(QStringLiteral("value")).toString(), QStringLiteral("[cache] cannot read /home/<user>/cache.json"));
    EXPECT_FALSE(second.contains(QStringLiteral("stacktrace")));
}

// Covers every way of logging outside a running client: before any start, when never started, when
// started with an empty key, and after a stop. None of these sends anything.
TEST_F(CrashReporting, NothingIsSentAfterStopOrWhenNeverStarted)
{
    logError(QStringLiteral("[test] before any start"));
    EXPECT_FALSE(CrashReportClient::isRunning());
    await(stopCrashReporting()); // does nothing when no client ran

    // An empty client key leaves reporting off while the app still runs.
    bool appRan = false;
    // An empty DSN still runs the app body but leaves the client off.
    await(CrashReportClient::start([](CrashReportOptions& options) { configureCrashReporting(options, QString()); },
                                   keptAlive([&]() -> QCoro::Task<> {
                                       appRan = true;
                                       co_return;
                                   })));
    EXPECT_TRUE(appRan);
    EXPECT_FALSE(CrashReportClient::isRunning());

    startReporting(endpoint.dsn());
    logError(QStringLiteral("[test] while running"));
    await(stopCrashReporting());
    EXPECT_FALSE(CrashReportClient::isRunning());
    // The count is checked right after the await, without waiting, because the event logged while
    // running is sent during the stop's close.
    ASSERT_EQ(endpoint.requests().size(), 1); // captured before the stop, sent during the close
    logError(QStringLiteral("[test] after the stop"));
    settle();
    EXPECT_EQ(endpoint.requests().size(), 1);
}

TEST_F(CrashReporting, EmptyInstallationIdReportsWithoutUser)
{
    // An empty installation id makes the event leave out the user object altogether.
    startReporting(endpoint.dsn(), QString());
    logError(QStringLiteral("[test] no user"));
    ASSERT_TRUE(spinUntil([&] { return endpoint.requests().size() == 1; }));
    EXPECT_FALSE(endpoint.requests()[0].event().contains(QStringLiteral("user")));
}

// Unlike an empty key, text that does not parse as a DSN makes start throw std::invalid_argument,
// and no client is left running.
TEST(CrashReportingStart, AMalformedClientKeyFailsTheStart)
{
    EXPECT_THROW(await(CrashReportClient::start(
                     [](CrashReportOptions& options) { configureCrashReporting(options, QStringLiteral("nonsense")); },
                     []() -> QCoro::Task<> { co_return; })),
                 std::invalid_argument);
    EXPECT_FALSE(CrashReportClient::isRunning());
}
