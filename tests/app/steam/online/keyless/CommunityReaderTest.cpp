/*
 * Exercises SteamCommunityReader against a fake HTTP server under a virtual clock: caching of
 * community stats pages, rate-limit back-off, the private-profile mark, and sharing of overlapping
 * reads. The fixture wires one reader to three things: a page client over the fake server, a
 * local-unlocks lookup fed from the localUnlocks map, and a PrivateProfileMark whose query and
 * setter go through markedSteamId and markCalls. Tests can therefore preset the mark and also see
 * when the reader sets it. Each test registers server answers, calls read, and counts GETs per
 * path to tell kept answers from fresh fetches.
 */
#include "app/steam/online/SteamCommunityPageClient.h"
#include "app/steam/online/SteamCommunityReader.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "tests/app/steam/online/keyless/KeylessTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

// Wraps an already known map in a task, so the reader's local-unlocks callback can be awaited
// without any I/O. The task completes at once with its argument.
QCoro::Task<QHash<QString, qint64>> unlocksReady(QHash<QString, qint64> unlocks)
{
    co_return unlocks;
}

const QString readerSteamId = QStringLiteral("76561197985077150");

// The exact path the reader is expected to GET for readerSteamId and one game; requestsTo counts
// requests on this path only.
QString pathOf(int appId)
{
    return QStringLiteral("/profiles/%1/stats/%2/").arg(readerSteamId).arg(appId);
}

// Builds a page with two achievements: FIRST's closed flag follows unlocked, and SECOND is always
// 0. So unlocked=false gives zero of two unlocked. statesPrivacy=false drops the privacyState
// element, which the tests use to get an unstated list instead of a public one.
QByteArray pageOf(int appId, bool unlocked, bool statesPrivacy = true)
{
    return QStringLiteral(R"(<playerstats>%1<game><gameLink>https://steamcommunity.com/app/%2</gameLink></game>
<achievements><achievement closed="%3"><apiname>FIRST</apiname></achievement>
<achievement closed="0"><apiname>SECOND</apiname></achievement></achievements></playerstats>)")
        .arg(statesPrivacy ? QStringLiteral("<privacyState>public</privacyState>") : QString())
        .arg(appId)
        .arg(unlocked ? 1 : 0)
        .toUtf8();
}

struct CommunityReaderTest : ::testing::Test {
    VirtualClock clock;
    // Declared after clock because members are built in declaration order, so the clock exists
    // before the override is given it.
    ClockOverride clockOverride{clock};
    FakeHttpServer server;
    CapturedLog log;
    QString markedSteamId;
    QStringList markCalls;
    QHash<int, QHash<QString, qint64>> localUnlocks;
    // Declared last, so server, markedSteamId, markCalls and localUnlocks, which makeReader and
    // its lambdas use, are already built when this initializer runs.
    std::shared_ptr<SteamCommunityReader> reader = makeReader(readerSteamId);

    // The mark query treats an empty markedSteamId as unmarked, so only an id the test or the
    // reader has set counts as private. The setter records every call in markCalls, which lets
    // tests check how many times the reader marked.
    std::shared_ptr<SteamCommunityReader> makeReader(const QString& markSteamId)
    {
        auto page = std::make_shared<SteamCommunityPageClient>(clientOf(server));
        PrivateProfileMark mark(
            markSteamId, [this](const QString& id) { return !markedSteamId.isEmpty() && id == markedSteamId; },
            [this](const QString& id) {
                markCalls.append(id);
                markedSteamId = id;
            });
        return std::make_shared<SteamCommunityReader>(
            page, [this](int appId) { return unlocksReady(localUnlocks.value(appId)); }, mark);
    }

    // Drives one read to completion for readerSteamId. By default there is no cancel token and no
    // force.
    CommunityAnswer read(int appId, bool force = false, std::optional<CancelToken> cancel = std::nullopt)
    {
        return await(reader->read(readerSteamId, appId, std::move(cancel), force));
    }
    qsizetype requestsTo(int appId) const { return server.requestsTo("GET", pathOf(appId)).size(); }
};

} // namespace

TEST_F(CommunityReaderTest, AnswersAreKeptNinetySecondsPerAccountAndGameAndForceSkipsThem)
{
    server.on("GET", pathOf(620), FakeHttpAnswer::text(pageOf(620, true)));
    server.on("GET", pathOf(440), FakeHttpAnswer::text(pageOf(440, true)));
    const CommunityAnswer first = read(620);
    ASSERT_TRUE(std::holds_alternative<CommunityPublicList>(first)) << describeCommunityAnswer(first).toStdString();

    // 89 999 ms is one millisecond inside the 90 s window, so the kept answer is served without a
    // second request.
    clock.advance(89'999ms);
    EXPECT_EQ(read(620), first);
    EXPECT_EQ(requestsTo(620), 1);
    read(440);
    EXPECT_EQ(requestsTo(440), 1) << "another game has its own entry";

    // A forced read requests again even while the entry is fresh, and the page is unchanged, so
    // the answer is equal.
    EXPECT_EQ(read(620, true), first);
    EXPECT_EQ(requestsTo(620), 2) << "force reads afresh";

    // The clock now reads 179 999 ms. The entry is at least 90 000 ms old whether it dates from 0
    // ms or from the forced read at 89 999 ms, so a third request goes out.
    clock.advance(90'000ms);
    read(620);
    EXPECT_EQ(requestsTo(620), 3) << "an answer exactly 90 s old is gone";
}

TEST_F(CommunityReaderTest, OnlyTheKindsMarkedForKeepingAreKept)
{
    struct Row {
        FakeHttpAnswer answer;
        bool kept;
    };
    // Each row names whether its answer is kept. If kept, the repeated read makes 1 request; if
    // not, it makes 2. The rows cover HTTP statuses and bodies that are an HTML page, a private
    // profile, an error element, or an unclosed playerstats element.
    const Row rows[] = {
        {FakeHttpAnswer::withStatus(404), true},
        {FakeHttpAnswer::withStatus(403), true},
        {FakeHttpAnswer::text("<!doctype html><html></html>"), true},
        {FakeHttpAnswer::text("<playerstats><privacyState>private</privacyState></playerstats>"), true},
        {FakeHttpAnswer::text("<error>nothing here</error>"), true},
        {FakeHttpAnswer::withStatus(503), false},
        {FakeHttpAnswer::text("<error>Please try again later</error>"), false},
        {FakeHttpAnswer::text("<playerstats>"), false},
    };
    // Incremented before use, so the rows use games 2 through 9. Each game has its own path and
    // cache entry.
    int appId = 1;
    for (const Row& row : rows) {
        ++appId;
        server.on("GET", pathOf(appId), row.answer);
        const CommunityAnswer answer = read(appId);
        // The repeated read must give an equal answer whether it came from the cache or from a
        // second fetch.
        EXPECT_EQ(read(appId), answer);
        EXPECT_EQ(requestsTo(appId), row.kept ? 1 : 2) << describeCommunityAnswer(answer).toStdString();
    }
}

TEST_F(CommunityReaderTest, ARateLimitHoldsBackEveryReadButCachedAnswersAreStillServed)
{
    server.on("GET", pathOf(620), FakeHttpAnswer::text(pageOf(620, true)));
    const CommunityAnswer cached = read(620);
    server.on("GET", pathOf(440), FakeHttpAnswer::withStatus(429).withHeader("retry-after", "120"));

    EXPECT_EQ(read(440), CommunityAnswer(CommunityRateLimited{120s}));
    // The back-off deadline is the current virtual time plus the 120 s from retry-after, in
    // milliseconds.
    EXPECT_EQ(reader->backoffUntil(), clock.nowMs() + 120'000);
    // Clears the log so the emptiness check below covers only the reads made during the back-off.
    server.clearRequests();

    clock.advance(30s);
    // 30 s into a 120 s back-off, each held-back read reports the 90 s still left.
    EXPECT_EQ(read(440), CommunityAnswer(CommunityRateLimited{90s}));
    EXPECT_EQ(read(570, true), CommunityAnswer(CommunityRateLimited{90s})) << "force does not skip the back-off";
    // Game 620 was kept before the back-off, so a plain read serves it. Only the forced read at
    // 132 is held back.
    EXPECT_EQ(read(620), cached) << "a kept answer is served during the back-off";
    EXPECT_EQ(read(620, true), CommunityAnswer(CommunityRateLimited{90s}));
    EXPECT_TRUE(server.requests().isEmpty());

    // Moving exactly 90 s more reaches the deadline, and the back-off is already over at that
    // instant.
    clock.advance(90s);
    EXPECT_EQ(reader->backoffUntil(), std::nullopt);
    // A retry-after that is not a number of seconds: the answer carries no duration, and the
    // reader falls back to a 300 000 ms back-off.
    server.on("GET", pathOf(440), FakeHttpAnswer::withStatus(429).withHeader("retry-after", "Wed, 21 Oct 2015 07:28:00 GMT"));
    EXPECT_EQ(read(440), CommunityAnswer(CommunityRateLimited{}));
    EXPECT_EQ(reader->backoffUntil(), clock.nowMs() + 300'000) << "a date counts as no retry-after";
}

TEST_F(CommunityReaderTest, AnAccountMarkedPrivateIsNotReadEvenWithForce)
{
    server.on("GET", pathOf(620), FakeHttpAnswer::text(pageOf(620, true)));
    // Presets the mark before any read, so the reader must answer private without going to the
    // server.
    markedSteamId = readerSteamId;
    EXPECT_TRUE(reader->isAccountMarkedPrivate());
    EXPECT_EQ(read(620), CommunityAnswer(CommunityPrivate{}));
    EXPECT_EQ(read(620, true), CommunityAnswer(CommunityPrivate{}));
    EXPECT_TRUE(server.requests().isEmpty());

    // A reader without a Steam id never sees a mark.
    reader = makeReader(QString());
    // With an empty id the mark is never looked up as set, even though markedSteamId still holds
    // readerSteamId.
    EXPECT_FALSE(reader->isAccountMarkedPrivate());
    EXPECT_TRUE(std::holds_alternative<CommunityPublicList>(read(620)));
}

TEST_F(CommunityReaderTest, ZeroUnlocksContradictedByTheDiskMarkTheAccountPrivate)
{
    // The disk says FIRST is unlocked, while the public page at 160 says zero of two. The reader
    // takes that contradiction as a hidden game-details setting.
    localUnlocks.insert(620, {{QStringLiteral("FIRST"), 1'600'000'000}});
    server.on("GET", pathOf(620), FakeHttpAnswer::text(pageOf(620, false)));

    EXPECT_EQ(read(620), CommunityAnswer(CommunityPrivate{}));
    // The reader marks the account exactly once, with readerSteamId.
    EXPECT_EQ(markCalls, QStringList{readerSteamId});
    EXPECT_EQ(log.warnings(),
              QStringList{QStringLiteral("[community] 620 reported 0 of 2 unlocked, and that contradicts what Steam wrote on "
                                         "this disk — reading the account as \"Game details: private\" rather than serving "
                                         "zeroes")});
    // The repeat neither fetches again nor warns again, whether it was served from the kept answer
    // or from the mark now set.
    EXPECT_EQ(read(620), CommunityAnswer(CommunityPrivate{}));
    EXPECT_EQ(log.warnings().size(), 1);
    EXPECT_EQ(requestsTo(620), 1);
}

TEST_F(CommunityReaderTest, ZeroUnlocksAreServedWhenNothingContradictsThem)
{
    struct Row {
        const char* name;
        int appId;
        QByteArray page;
        bool localUnlock;
        bool publicList;
    };
    // Each row removes one condition of the contradiction: no local unlock, no stated privacy, or
    // an unlock on the page. So none marks the account. Without privacyState the list comes back
    // as unstated, not public.
    const Row rows[] = {
        {"no local unlocks", 10, pageOf(10, false), false, true},
        {"no privacyState stated", 20, pageOf(20, false, false), true, false},
        {"one unlock on the page", 30, pageOf(30, true), true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.localUnlock)
            localUnlocks.insert(row.appId, {{QStringLiteral("FIRST"), 1}});
        server.on("GET", pathOf(row.appId), FakeHttpAnswer::text(row.page));
        const CommunityAnswer answer = read(row.appId);
        EXPECT_EQ(std::holds_alternative<CommunityPublicList>(answer), row.publicList);
        EXPECT_EQ(std::holds_alternative<CommunityUnstatedList>(answer), !row.publicList);
    }
    EXPECT_TRUE(markCalls.isEmpty());
    EXPECT_TRUE(log.warnings().isEmpty());
}

TEST_F(CommunityReaderTest, CallersOfOneKeyShareOneReadAndItsCancelToken)
{
    // A held answer waits for release, so the two reads below overlap.
    server.on("GET", pathOf(620), FakeHttpAnswer::text(pageOf(620, true)).held());
    auto first = reader->read(readerSteamId, 620);
    auto second = reader->read(readerSteamId, 620);
    // Only one request arrives; the second call joined the read already running.
    ASSERT_TRUE(server.waitForRequests(1));
    server.release();
    const CommunityAnswer answer = await(std::move(first));
    EXPECT_TRUE(std::holds_alternative<CommunityPublicList>(answer));
    EXPECT_EQ(await(std::move(second)), answer);
    EXPECT_EQ(requestsTo(620), 1);

    server.on("GET", pathOf(440), FakeHttpAnswer::text(pageOf(440, true)).held());
    // The read started with starter is the one the server sees. The joined call passes a fresh
    // token of its own, yet it ends cancelled with the shared read.
    CancelToken starter;
    auto started = reader->read(readerSteamId, 440, starter);
    auto joined = reader->read(readerSteamId, 440, CancelToken());
    // Counts all requests so far, so 2 means the 620 request plus one for 440.
    ASSERT_TRUE(server.waitForRequests(2));
    starter.cancel();
    EXPECT_EQ(await(std::move(started)), CommunityAnswer(CommunityCancelled{}));
    EXPECT_EQ(await(std::move(joined)), CommunityAnswer(CommunityCancelled{}));
    // Lets the held 440 response go after both callers have already ended cancelled.
    server.release();

    // Cancelled is not kept: the next read asks again.
    server.on("GET", pathOf(440), FakeHttpAnswer::text(pageOf(440, true)));
    EXPECT_TRUE(std::holds_alternative<CommunityPublicList>(read(440)));
    // Two requests to 440: the cancelled one and this fresh one.
    EXPECT_EQ(requestsTo(440), 2);
}

TEST_F(CommunityReaderTest, TheStatusDecidesBeforeABodyThatIsNotText)
{
    // Starts with bytes that are not valid UTF-8, so only a reader that decodes the body would
    // trip on it.
    const QByteArray notText("\xff\xfe<html>busy</html>");
    struct Row {
        FakeHttpAnswer answer;
        CommunityAnswer expected;
        std::optional<std::chrono::milliseconds> backoff;
        int errors;
    };
    // Statuses 429, 503 and 403 are classified from the status line and headers alone. Only the
    // 200 row reaches the body, yielding an invalid answer and one error log. The last two rows
    // announce a length too large to read, and their status still decides.
    const Row rows[] = {
        {FakeHttpAnswer::withStatus(429, notText).withHeader("retry-after", "120"), CommunityRateLimited{120s}, 120s, 0},
        {FakeHttpAnswer::withStatus(503, notText), CommunityTransient{QStringLiteral("http 503")}, std::nullopt, 0},
        {FakeHttpAnswer::withStatus(403, notText), CommunityBlocked{QStringLiteral("http 403")}, std::nullopt, 0},
        {FakeHttpAnswer::withStatus(200, notText), CommunityInvalid{}, std::nullopt, 1},
        // Announced larger than any page may be: never read, and the status still decides.
        {FakeHttpAnswer::withStatus(429, "busy").withHeader("retry-after", "120").withHeader("content-length", "209715200"),
         CommunityRateLimited{120s}, 120s, 0},
        {FakeHttpAnswer::withStatus(503, "down").withHeader("content-length", "209715200"),
         CommunityTransient{QStringLiteral("http 503")}, std::nullopt, 0},
    };
    for (const Row& row : rows) {
        // A fresh reader for each row, so the back-off and cache from the row before do not carry
        // over to game 620.
        reader = makeReader(readerSteamId);
        log.sink->clear();
        server.on("GET", pathOf(620), row.answer);
        const CommunityAnswer answer = read(620);
        // For the invalid row only the kind is compared, since its details are not fixed here.
        if (std::holds_alternative<CommunityInvalid>(row.expected))
            EXPECT_TRUE(std::holds_alternative<CommunityInvalid>(answer)) << describeCommunityAnswer(answer).toStdString();
        else
            EXPECT_EQ(answer, row.expected) << describeCommunityAnswer(answer).toStdString();
        // Only the 429 rows set a back-off, at now plus 120 000 ms; the other rows leave none.
        EXPECT_EQ(reader->backoffUntil(), row.backoff ? std::optional(clock.nowMs() + row.backoff->count()) : std::nullopt)
            << describeCommunityAnswer(answer).toStdString();
        EXPECT_EQ(log.errors().size(), row.errors) << describeCommunityAnswer(answer).toStdString();
    }
}

TEST_F(CommunityReaderTest, ARateLimitWhoseBodyTricklesBacksOffAtOnce)
{
    // The status and retry-after come at once, then a byte every 2 s for minutes.
    server.on("GET", pathOf(620),
              FakeHttpAnswer::text(QByteArray(90, '.'), 429).withHeader("retry-after", "120").chunked().trickled(90, 2000));
    // The 90-byte body arrives one byte every 2000 ms, far longer than the 1500 ms total timeout.
    // The read only succeeds if the reader acts on the status and headers without waiting for the
    // body.
    HttpClientOptions options = roomForHandshakes();
    options.totalTimeout = 1500ms; // shorter than the body takes, so waiting for it would fail the read
    auto page = std::make_shared<SteamCommunityPageClient>(clientOf(server, options));
    // A bare reader: no local unlocks, and a mark that never reports private and ignores sets.
    reader = std::make_shared<SteamCommunityReader>(
        page, [](int) { return unlocksReady({}); }, PrivateProfileMark(readerSteamId, [](const QString&) { return false; }, [](const QString&) {}));

    EXPECT_EQ(read(620), CommunityAnswer(CommunityRateLimited{120s}));
    EXPECT_EQ(reader->backoffUntil(), clock.nowMs() + 120'000);
    // The clock has not moved, so every forced read, for any game, reports the full 120 s and
    // sends nothing.
    for (int appId : {620, 440, 570})
        EXPECT_EQ(read(appId, true), CommunityAnswer(CommunityRateLimited{120s}));
    EXPECT_EQ(server.requests().size(), 1);
    // Leaving the trickling body unread must not log any warning.
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join(QLatin1Char('\n')).toStdString();
}
