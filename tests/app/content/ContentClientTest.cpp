/*
 * Tests ContentClient, which fetches a content index and per-game content over HTTP, caches bodies
 * with their validators in the content_cache folder, and remembers answers for the life of each
 * client. Every test pairs a FakeHttpServer with an HttpClient, drives the five-second cut-off
 * with a virtual clock, supplies bearer tokens through FakeTokens, and captures logs. It then
 * awaits client calls and checks the returned values, the requests sent (If-None-Match,
 * Authorization, bodies), the cache files and the log lines. Table tests build their own dirs,
 * server, tokens and client for each row, so rows share no cache or remembered answers. They do
 * share the fixture's log sink, which is cleared per row.
 */
#include "app/content/ContentClient.h"
#include "app/content/NoContentSource.h"
#include "app/core/AppLog.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/KeptAlive.h"
#include "engine/async/VirtualClock.h"
#include "engine/http/HttpClient.h"
#include "tests/app/content/Gzip.h"
#include "tests/support/Await.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/FakeStandardDirs.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace std::chrono_literals;
using kestrovin::test::await;
using kestrovin::test::FakeHttpAnswer;
using kestrovin::test::gzip;
using kestrovin::test::spinUntil;

namespace {

// The index endpoint. Game content lives under gamePath(appId).
const QString indexPath = QStringLiteral("/api/v1/index");

// Builds an index body with version 1, for example {{10,"a"}} gives
// {"version":1,"games":[{"appId":10,"hash":"a","hasHints":true}]}.
QByteArray indexJson(const QList<std::pair<int, const char*>>& games)
{
    QByteArray json = R"({"version":1,"games":[)";
    for (qsizetype i = 0; i < games.size(); ++i) {
        if (i > 0)
            json += ',';
        json += QStringLiteral(R"({"appId":%1,"hash":"%2","hasHints":true})").arg(games[i].first).arg(games[i].second).toUtf8();
    }
    return json + "]}";
}

// The decoded value expected from indexJson for the same games. "draft" and the two zeros are what
// the tests expect for fields the JSON leaves out.
ContentIndex indexOf(const QList<std::pair<int, const char*>>& games)
{
    ContentIndex index;
    for (const auto& [appId, hash] : games)
        index.games.append(ContentIndexEntry{appId, QStringLiteral("draft"), QString::fromLatin1(hash), true, 0, 0});
    return index;
}

// Game content with one missable achievement. Tests seal it with gzip before serving it, because
// an unsealed body is rejected.
QByteArray gameJson(int appId, const char* name)
{
    return QStringLiteral(R"({"appId":%1,"name":"%2","achievements":[{"apiName":"A","missable":true}]})")
        .arg(appId)
        .arg(QString::fromLatin1(name))
        .toUtf8();
}

QString gamePath(int appId)
{
    return QStringLiteral("/api/v1/games/%1").arg(appId);
}

// Tokens handed out in turn: each discard moves on to the next; none once they run out.
struct FakeTokens {
    // The list is a queue: its front is the token currently handed out.
    explicit FakeTokens(QStringList given)
        : tokens(std::move(given))
    {
    }

    QStringList tokens;
    // Every refused token, in order, including refusals that did not move the queue.
    QStringList discarded;
    // How many times a token was asked for.
    int obtained = 0;

    // Both callables capture this, so the FakeTokens object has to outlive every client given this
    // source. Table rows therefore declare tokens before the client.
    ContentTokenSource source()
    {
        return ContentTokenSource{
            keptAlive([this]() -> QCoro::Task<std::optional<QString>> {
                ++obtained;
                // Hands out the front token without removing it. Only a discard moves the queue
                // on.
                co_return tokens.isEmpty() ? std::nullopt : std::optional<QString>(tokens.first());
            }),
            [this](const QString& refused) {
                discarded << refused;
                // Drops the front only when it is the refused token, so refusing a token that was
                // already passed does not skip the next one.
                if (!tokens.isEmpty() && tokens.first() == refused)
                    tokens.removeFirst();
            },
        };
    }
};

class ContentClientTest : public ::testing::Test {
protected:
    // The same folder the cache uses, looked up through the fixture's fake dirs.
    QString cacheFile(const QString& name) const { return QDir(m_dirs.file(QStringLiteral("content_cache"))).filePath(name); }

    QByteArray cached(const QString& name) const
    {
        QFile file(cacheFile(name));
        // Returns "<missing>" when the file cannot be opened, so an absent entry differs from an
        // empty body.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void putCache(const QString& key, const QByteArray& body, const QByteArray& etag = {}) const
    {
        QDir().mkpath(m_dirs.file(QStringLiteral("content_cache")));
        QFile blob(cacheFile(key + QStringLiteral(".bin")));
        ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
        blob.write(body);
        // An empty etag writes no .etag file, which stores an entry without a validator.
        if (!etag.isEmpty()) {
            QFile tag(cacheFile(key + QStringLiteral(".etag")));
            ASSERT_TRUE(tag.open(QIODevice::WriteOnly));
            tag.write(etag);
        }
    }

    // A new client over the same cache folder: the next run of the app.
    std::shared_ptr<ContentClient> newClient()
    {
        // Shares the HTTP client, the cache folder and the token queue with m_client, but none of
        // its remembered answers.
        return std::make_shared<ContentClient>(m_http, m_tokens.source());
    }

    QList<std::optional<QByteArray>> validatorsSentTo(const QString& path) const
    {
        // std::nullopt entries stand for requests sent without If-None-Match.
        QList<std::optional<QByteArray>> sent;
        for (const auto& request : m_server.requestsTo("GET", path))
            sent << request.header("If-None-Match");
        return sent;
    }

    // Lets a request that was cut off receive its answer before the test moves on.
    static void letLateWorkEnd() { spinUntil([] { return false; }, 100); }

    QStringList lines(LogLevel level) const { return m_log->messages(level); }

    test::FakeStandardDirs m_dirs;
    VirtualClock m_clock;
    // From here on, the client's timeouts move only when the test advances m_clock.
    ClockOverride m_clockOverride{m_clock};
    test::FakeHttpServer m_server;
    std::shared_ptr<HttpClient> m_http = std::make_shared<HttpClient>(m_server.baseUrl());
    FakeTokens m_tokens{QStringList{QStringLiteral("tok-1"), QStringLiteral("tok-2")}};
    std::shared_ptr<CapturingLogSink> m_log = std::make_shared<CapturingLogSink>();
    LogSinkRegistration m_logRegistration{m_log};
    // Declared last, so the server, clock, tokens and log sink exist before the client.
    std::shared_ptr<ContentClient> m_client = newClient();
};

} // namespace

TEST_F(ContentClientTest, IndexIsStoredThenRevalidatedWithItsEtagOnTheNextRun)
{
    const QByteArray body = indexJson({{10, "a"}});
    // The first request gets a body with ETag "v1". Every later request gets 304.
    m_server.once("GET", indexPath, FakeHttpAnswer::json(body).withHeader("ETag", "\"v1\""));
    m_server.on("GET", indexPath, FakeHttpAnswer::withStatus(304));

    EXPECT_EQ(await(m_client->fetchIndex()), indexOf({{10, "a"}}));
    EXPECT_EQ(cached(QStringLiteral("index.bin")), body);
    EXPECT_EQ(cached(QStringLiteral("index.etag")), QByteArray("\"v1\""));
    // Remembered for the run.
    EXPECT_EQ(await(m_client->fetchIndex()), indexOf({{10, "a"}}));
    // The second fetch on the same client was answered from memory and sent nothing.
    EXPECT_EQ(m_server.requests().size(), 1);

    // A new client revalidates with the stored validator, gets 304 and serves the cached body.
    EXPECT_EQ(await(newClient()->fetchIndex()), indexOf({{10, "a"}}));
    EXPECT_EQ(validatorsSentTo(indexPath), (QList<std::optional<QByteArray>>{std::nullopt, QByteArray("\"v1\"")}));
    // The index is fetched without an Authorization header.
    EXPECT_FALSE(m_server.requests().first().header("Authorization"));
    EXPECT_TRUE(lines(LogLevel::warning).isEmpty());
    EXPECT_TRUE(lines(LogLevel::error).isEmpty());
}

TEST_F(ContentClientTest, IndexOutcomes)
{
    const QByteArray old = indexJson({{1, "old"}});
    const QByteArray fresh = indexJson({{2, "new"}});
    struct Row {
        const char* name;
        QByteArray cachedBody;
        QList<FakeHttpAnswer> answers;
        std::optional<ContentIndex> expected;
        QList<std::optional<QByteArray>> validatorsSent;
        QByteArray cacheAfter;
        QStringList warnings;
        QStringList errors;
        // Whether a second fetch on the same client returns the same result with no request and no
        // log.
        bool remembered;
        bool serverDown = false;
    };
    // An empty 200 counts as confirming the cache, like a 304. A 404 is a remembered "none". A
    // body that is cached but does not decode is fetched once more without a validator when the
    // server confirms it, and dropped when the server cannot.
    const Row rows[] = {
        {"empty 200 confirms the cached body", old, {FakeHttpAnswer::json("")}, indexOf({{1, "old"}}),
         {QByteArray("\"e\"")}, old, {}, {}, true},
        {"server error serves the cached body silently", old, {FakeHttpAnswer::withStatus(500)}, indexOf({{1, "old"}}),
         {QByteArray("\"e\"")}, old, {}, {}, true},
        {"unreachable server: the cached body, silently", old, {}, indexOf({{1, "old"}}), {}, old, {}, {}, true, true},
        {"unreachable server, nothing cached", {}, {}, std::nullopt, {}, "<missing>",
         {"[content] /api/v1/index unavailable (connectionError): "}, {}, false, true},
        {"server error with nothing cached", {}, {FakeHttpAnswer::withStatus(500)}, std::nullopt, {std::nullopt},
         "<missing>", {"[content] /api/v1/index unavailable (badAnswer): "}, {}, false},
        {"not published is remembered", {}, {FakeHttpAnswer::withStatus(404)}, std::nullopt, {std::nullopt}, "<missing>",
         {}, {}, true},
        {"304 without a cached body", {}, {FakeHttpAnswer::withStatus(304)}, std::nullopt, {std::nullopt}, "<missing>",
         {}, {}, false},
        {"corrupt cache confirmed by 304 is fetched once again", "{not json",
         {FakeHttpAnswer::withStatus(304), FakeHttpAnswer::json(fresh)}, indexOf({{2, "new"}}),
         {QByteArray("\"e\""), std::nullopt}, fresh, {}, {"[content] index: corrupt or invalid blob"}, true},
        {"corrupt cache unconfirmed is dropped", "{not json", {FakeHttpAnswer::withStatus(500)}, std::nullopt,
         {QByteArray("\"e\"")}, "<missing>", {}, {"[content] index: corrupt or invalid blob"}, false},
        {"fresh body that does not decode leaves the cache alone", old, {FakeHttpAnswer::json(R"({"version":"x"})")},
         std::nullopt, {QByteArray("\"e\"")}, old, {}, {"[content] index: corrupt or invalid blob"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::FakeStandardDirs dirs;
        test::FakeHttpServer server;
        QString base = server.baseUrl();
        // The port of a temporary server that is destroyed at the end of the statement, so
        // requests find nothing listening and this row's server receives none.
        if (row.serverDown)
            base = QStringLiteral("http://127.0.0.1:%1").arg(test::FakeHttpServer().port()); // closed at once
        auto http = std::make_shared<HttpClient>(base);
        // The sink is shared with the fixture, so each row starts with an empty log.
        m_log->clear();
        // A cached body always comes with validator "\"e\"", which is why the rows with a cached
        // body expect it in validatorsSent.
        if (!row.cachedBody.isEmpty()) {
            QDir().mkpath(dirs.file(QStringLiteral("content_cache")));
            QFile blob(dirs.file(QStringLiteral("content_cache/index.bin")));
            ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
            blob.write(row.cachedBody);
            QFile tag(dirs.file(QStringLiteral("content_cache/index.etag")));
            ASSERT_TRUE(tag.open(QIODevice::WriteOnly));
            tag.write("\"e\"");
        }
        for (const FakeHttpAnswer& answer : row.answers)
            server.once("GET", indexPath, answer);
        // After the row's one-time answers are used up, any further request gets 500. For example,
        // the row with an unconfirmed corrupt cache never gets a fresh body.
        server.on("GET", indexPath, FakeHttpAnswer::withStatus(500));

        ContentClient client(http, m_tokens.source());
        EXPECT_EQ(await(client.fetchIndex()), row.expected);
        QList<std::optional<QByteArray>> sent;
        for (const auto& request : server.requestsTo("GET", indexPath))
            sent << request.header("If-None-Match");
        EXPECT_EQ(sent, row.validatorsSent);
        QFile after(dirs.file(QStringLiteral("content_cache/index.bin")));
        EXPECT_EQ(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray("<missing>"), row.cacheAfter);

        // Warnings are compared up to the HTTP client's own message text.
        const QStringList warnings = lines(LogLevel::warning);
        // Warnings are matched by prefix, because the HTTP client's error text after the colon
        // varies.
        ASSERT_EQ(warnings.size(), row.warnings.size());
        for (qsizetype i = 0; i < warnings.size(); ++i)
            EXPECT_TRUE(warnings[i].startsWith(row.warnings[i])) << warnings[i].toStdString();
        EXPECT_EQ(lines(LogLevel::error), row.errors);

        // A remembered answer is given again without asking, and without a log.
        const qsizetype asked = server.requests().size();
        // Counted before the second fetch so that it can be shown to add neither requests nor log
        // records.
        const qsizetype logged = m_log->records().size();
        const std::optional<ContentIndex> second = await(client.fetchIndex());
        if (row.remembered) {
            EXPECT_EQ(second, row.expected);
            EXPECT_EQ(m_log->records().size(), logged);
        }
        // With the server down, no request is ever counted, so the request count cannot tell
        // remembered rows from others.
        if (!row.serverDown) {
            EXPECT_EQ(server.requests().size() == asked, row.remembered);
        }
    }
}

TEST_F(ContentClientTest, SlowAnswerIsCutOffAtFiveSecondsAndIgnoredWhenItComes)
{
    // The answer is held until release(), so only the virtual clock can end the wait.
    m_server.on("GET", indexPath, FakeHttpAnswer::json(indexJson({{10, "a"}})).held());

    auto fetching = m_client->fetchIndex();
    ASSERT_TRUE(m_server.waitForRequests(1));
    // One millisecond short of five seconds: no cut-off yet.
    m_clock.advance(4999ms);
    EXPECT_TRUE(lines(LogLevel::warning).isEmpty());
    // This reaches exactly five seconds, which cuts the fetch off with a warning and no result.
    m_clock.advance(1ms);
    EXPECT_EQ(await(std::move(fetching)), std::nullopt);
    EXPECT_EQ(lines(LogLevel::warning), QStringList{QStringLiteral("[content] /api/v1/index timed out after 5s")});

    m_server.release();
    // Waits until the late answer has been sent, and then lets the client handle it.
    spinUntil([&] { return m_server.heldCount() == 0; });
    letLateWorkEnd();
    // The late answer was ignored and nothing was cached.
    EXPECT_EQ(cached(QStringLiteral("index.bin")), QByteArray("<missing>"));

    // With a cached body the cut-off serves it, without a log.
    m_log->clear();
    putCache(QStringLiteral("index"), indexJson({{7, "c"}}));
    // The earlier cut-off was not remembered: this call asks the server again, as the wait for a
    // second request shows.
    auto again = m_client->fetchIndex();
    // The count includes the first, cut-off request.
    ASSERT_TRUE(m_server.waitForRequests(2));
    m_clock.advance(5s);
    EXPECT_EQ(await(std::move(again)), indexOf({{7, "c"}}));
    EXPECT_TRUE(lines(LogLevel::warning).isEmpty());
    // Releases the held answer so it does not outlive the test unanswered.
    m_server.release();
    letLateWorkEnd();
}

TEST_F(ContentClientTest, GameContentOutcomes)
{
    // Game bodies travel gzip-sealed.
    const QByteArray game10 = gzip(gameJson(10, "Ten"));
    struct Row {
        const char* name;
        QStringList tokens;
        QList<FakeHttpAnswer> answers;
        std::optional<QString> name10;
        QStringList authorizations;
        QStringList discarded;
        bool stored;
        QStringList warnings;
        QStringList errors;
    };
    // After a 401 the client discards that token and retries once with the next one. A second 401
    // gives up with a warning, and having no next token gives up silently. Having no token at all
    // sends nothing. A body naming another app, an unsealed body, or one that inflates past the
    // size limit is logged as an error and not stored.
    const Row rows[] = {
        {"sealed body is opened and stored", {"t1"}, {FakeHttpAnswer::bytes(game10).withHeader("etag", "\"g\"")}, "Ten",
         {"Bearer t1"}, {}, true, {}, {}},
        {"401 then success with a renewed token", {"t1", "t2"},
         {FakeHttpAnswer::withStatus(401), FakeHttpAnswer::bytes(game10)}, "Ten", {"Bearer t1", "Bearer t2"}, {"t1"},
         true, {}, {}},
        {"401 twice", {"t1", "t2"}, {FakeHttpAnswer::withStatus(401), FakeHttpAnswer::withStatus(401)}, std::nullopt,
         {"Bearer t1", "Bearer t2"}, {"t1"}, false, {"[content] /api/v1/games/10: still 401 after a refresh"}, {}},
        {"401 and no renewed token", {"t1"}, {FakeHttpAnswer::withStatus(401)}, std::nullopt, {"Bearer t1"}, {"t1"},
         false, {}, {}},
        {"no token asks nothing", {}, {}, std::nullopt, {}, {}, false, {}, {}},
        {"body for another app is rejected", {"t1"}, {FakeHttpAnswer::bytes(gzip(gameJson(20, "Twenty")))}, std::nullopt,
         {"Bearer t1"}, {}, false, {}, {"[content] 10: blob rejected — payload is not what /api/v1/games/10 asked for"}},
        {"unsealed body is corrupt", {"t1"}, {FakeHttpAnswer::json(gameJson(10, "Ten"))}, std::nullopt, {"Bearer t1"}, {},
         false, {}, {"[content] 10: corrupt or invalid blob"}},
        {"gzip bomb over the cap is corrupt", {"t1"}, {FakeHttpAnswer::bytes(gzip(QByteArray(17 * 1024 * 1024, ' ')))},
         std::nullopt, {"Bearer t1"}, {}, false, {}, {"[content] 10: corrupt or invalid blob"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::FakeStandardDirs dirs;
        test::FakeHttpServer server;
        // Declared before the client, whose token source captures this object.
        FakeTokens tokens{row.tokens};
        m_log->clear();
        for (const FakeHttpAnswer& answer : row.answers)
            server.once("GET", gamePath(10), answer);
        ContentClient client(std::make_shared<HttpClient>(server.baseUrl()), tokens.source());

        const std::optional<GameContent> content = await(client.fetchGameContent(10));
        EXPECT_EQ(content ? std::optional<QString>(content->name()) : std::nullopt, row.name10);
        QStringList authorizations;
        for (const auto& request : server.requests())
            authorizations << QString::fromUtf8(request.header("Authorization").value_or("<none>"));
        EXPECT_EQ(authorizations, row.authorizations);
        EXPECT_EQ(tokens.discarded, row.discarded);
        EXPECT_EQ(QFile::exists(dirs.file(QStringLiteral("content_cache/10.bin"))), row.stored);
        EXPECT_EQ(lines(LogLevel::warning), row.warnings);
        EXPECT_EQ(lines(LogLevel::error), row.errors);
        // No log line may contain the token text.
        for (const LogRecord& record : m_log->records())
            EXPECT_FALSE(record.message.contains(QStringLiteral("t1"))) << record.message.toStdString();
    }
}

TEST_F(ContentClientTest, GameContentIsRememberedAndCachedBodiesRevalidate)
{
    const QByteArray sealed = gzip(gameJson(10, "Ten"));
    // A cached sealed body with validator "\"g\"", which a 304 confirms.
    putCache(QStringLiteral("10"), sealed, "\"g\"");
    m_server.on("GET", gamePath(10), FakeHttpAnswer::withStatus(304));
    m_server.on("GET", gamePath(11), FakeHttpAnswer::withStatus(404));

    EXPECT_EQ(await(m_client->fetchGameContent(10))->name(), QStringLiteral("Ten"));
    EXPECT_EQ(await(m_client->fetchGameContent(10))->name(), QStringLiteral("Ten"));
    EXPECT_EQ(await(m_client->fetchGameContent(11)), std::nullopt);
    EXPECT_EQ(await(m_client->fetchGameContent(11)), std::nullopt);
    // Game 10 was asked once, with the cached validator. The second call was answered from memory.
    EXPECT_EQ(validatorsSentTo(gamePath(10)), QList<std::optional<QByteArray>>{QByteArray("\"g\"")});
    // The 404 for game 11 is remembered as "no content" and not asked again.
    EXPECT_EQ(m_server.requestsTo("GET", gamePath(11)).size(), 1);
    // A 304 leaves the cached body untouched.
    EXPECT_EQ(cached(QStringLiteral("10.bin")), sealed);

    // Without a token the remembered content still serves, and nothing is asked.
    m_tokens.tokens.clear();
    // The remembered content serves without a token, and no request is sent.
    EXPECT_EQ(await(m_client->fetchGameContent(10))->name(), QStringLiteral("Ten"));
    EXPECT_EQ(m_server.requestsTo("GET", gamePath(10)).size(), 1);
}

TEST_F(ContentClientTest, DownloadedContentServesWhenNoTokenCanBeHadAndAFreshAnswerReplacesIt)
{
    const QByteArray sealed = gzip(gameJson(10, "Ten"));
    struct Row {
        const char* name;
        QStringList tokens;
        QList<FakeHttpAnswer> answers;
        bool cachedBefore;
        std::optional<QString> name10;
        int requests;
    };
    // Without a token, or with a refused one and no replacement, the cached body is served if one
    // exists. These bodies were cached without a validator.
    const Row rows[] = {
        {"no token at all", {}, {}, true, QStringLiteral("Ten"), 0},
        {"no token, nothing downloaded", {}, {}, false, std::nullopt, 0},
        {"401 and no renewed token", {"t1"}, {FakeHttpAnswer::withStatus(401)}, true, QStringLiteral("Ten"), 1},
        {"401 and no renewed token, nothing downloaded", {"t1"}, {FakeHttpAnswer::withStatus(401)}, false, std::nullopt, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::FakeStandardDirs dirs;
        test::FakeHttpServer server;
        FakeTokens tokens{row.tokens};
        m_log->clear();
        if (row.cachedBefore) {
            QDir().mkpath(dirs.file(QStringLiteral("content_cache")));
            QFile blob(dirs.file(QStringLiteral("content_cache/10.bin")));
            ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
            blob.write(sealed);
        }
        for (const FakeHttpAnswer& answer : row.answers)
            server.once("GET", gamePath(10), answer);
        ContentClient client(std::make_shared<HttpClient>(server.baseUrl()), tokens.source());

        const std::optional<GameContent> content = await(client.fetchGameContent(10));
        EXPECT_EQ(content ? std::optional<QString>(content->name()) : std::nullopt, row.name10);
        // Zero requests when no token is available at all. One when the only token is refused.
        EXPECT_EQ(server.requests().size(), row.requests);
        EXPECT_TRUE(lines(LogLevel::error).isEmpty());

        // Once a token can be had, the server's answer replaces what the cache served.
        tokens.tokens = QStringList{QStringLiteral("t9")};
        // Added after the one-time answers have been used, so every later request gets this body.
        server.on("GET", gamePath(10), FakeHttpAnswer::bytes(gzip(gameJson(10, "Ten again"))));
        // The result served from cache was not remembered as final: with a token available, the
        // client asks again and takes the new answer.
        EXPECT_EQ(await(client.fetchGameContent(10))->name(), QStringLiteral("Ten again"));
    }
}

TEST_F(ContentClientTest, ConcurrentCallsShareOneLoad)
{
    // All answers are held, so every call below starts before any load finishes.
    m_server.on("GET", indexPath, FakeHttpAnswer::json(indexJson({{10, "a"}})).held());
    m_server.on("GET", gamePath(10), FakeHttpAnswer::bytes(gzip(gameJson(10, "Ten"))).held());
    m_server.on("GET", gamePath(11), FakeHttpAnswer::bytes(gzip(gameJson(11, "Eleven"))).held());

    auto index1 = m_client->fetchIndex();
    auto index2 = m_client->fetchIndex();
    auto game1 = m_client->fetchGameContent(10);
    auto game2 = m_client->fetchGameContent(10);
    auto other = m_client->fetchGameContent(11);
    // Different games load side by side.
    ASSERT_TRUE(spinUntil([&] { return m_server.heldCount() == 3; }));
    m_server.release();

    EXPECT_EQ(await(std::move(index1)), indexOf({{10, "a"}}));
    EXPECT_EQ(await(std::move(index2)), indexOf({{10, "a"}}));
    EXPECT_EQ(await(std::move(game1))->name(), QStringLiteral("Ten"));
    EXPECT_EQ(await(std::move(game2))->name(), QStringLiteral("Ten"));
    EXPECT_EQ(await(std::move(other))->name(), QStringLiteral("Eleven"));
    // Five calls, three requests.
    EXPECT_EQ(m_server.requests().size(), 3);
}

TEST_F(ContentClientTest, RefreshPrimesThenReportsChangedGames)
{
    // The first refresh gets games 7 and 9. The second gets a changed hash for 9, a new game 12,
    // and no game 7.
    m_server.once("GET", indexPath, FakeHttpAnswer::json(indexJson({{7, "a"}, {9, "b"}})));
    m_server.once("GET", indexPath, FakeHttpAnswer::json(indexJson({{9, "b2"}, {12, "n"}})));
    m_server.on("GET", gamePath(9), FakeHttpAnswer::bytes(gzip(gameJson(9, "Nine"))));
    m_server.on("GET", gamePath(7), FakeHttpAnswer::bytes(gzip(gameJson(7, "Seven"))));

    // No index fetched, none cached: the first refresh only primes.
    EXPECT_EQ(await(m_client->refresh()), QList<int>());
    // With no baseline, the first refresh only primes and reports no changes.
    EXPECT_EQ(lines(LogLevel::debug),
              QStringList{QStringLiteral("[content] refresh: first check, no baseline yet → primed 2 games")});
    // Loads both games, so each has a cached body and a remembered answer before the second
    // refresh.
    await(m_client->fetchGameContent(7));
    await(m_client->fetchGameContent(9));

    m_log->clear();
    // Game 7 was dropped, game 9 changed and game 12 is new, so all three are reported, in
    // ascending order.
    EXPECT_EQ(await(m_client->refresh()), (QList<int>{7, 9, 12}));
    EXPECT_EQ(lines(LogLevel::debug), QStringList{QStringLiteral("[content] refresh: 3 changed of 2 → [7, 9, 12]")});
    // The dropped game's entry goes; the changed one stays for revalidation.
    EXPECT_EQ(cached(QStringLiteral("7.bin")), QByteArray("<missing>"));
    // The changed game's cached body stays, so its next fetch can revalidate instead of
    // downloading again.
    EXPECT_NE(cached(QStringLiteral("9.bin")), QByteArray("<missing>"));
    // fetchIndex afterwards gives the index that the refresh fetched.
    EXPECT_EQ(await(m_client->fetchIndex()), indexOf({{9, "b2"}, {12, "n"}}));
    await(m_client->fetchGameContent(9));
    // The refresh forgot game 9's remembered content, so the fetch above asked the server again.
    EXPECT_EQ(m_server.requestsTo("GET", gamePath(9)).size(), 2);
}

TEST_F(ContentClientTest, RefreshComparesWithTheCachedIndexAndAsksAgainForRememberedNones)
{
    // The cached index is the baseline, so this client's first refresh compares instead of
    // priming.
    putCache(QStringLiteral("index"), indexJson({{1, "x"}, {2, "y"}}), "\"old\"");
    m_server.on("GET", indexPath, FakeHttpAnswer::json(indexJson({{1, "x"}, {2, "z"}})));
    m_server.on("GET", gamePath(3), FakeHttpAnswer::withStatus(404));
    EXPECT_EQ(await(m_client->fetchGameContent(3)), std::nullopt);

    // Only game 2's hash changed.
    EXPECT_EQ(await(m_client->refresh()), QList<int>{2});
    await(m_client->fetchGameContent(3));
    // The refresh forgot the remembered 404 for game 3, which was then asked for again.
    EXPECT_EQ(m_server.requestsTo("GET", gamePath(3)).size(), 2);

    // A baseline file that does not parse is only a warning, and a prime.
    putCache(QStringLiteral("index"), "{broken");
    // A new client, so its first refresh has to read the broken cached baseline.
    auto second = newClient();
    m_log->clear();
    EXPECT_EQ(await(second->refresh()), QList<int>());
    EXPECT_EQ(lines(LogLevel::warning).size(), 1);
    // The reason follows in parentheses, so only the start of the warning is checked.
    EXPECT_TRUE(lines(LogLevel::warning).value(0).startsWith(QStringLiteral("[content] index(baseline): unreadable, ignored (")));
}

TEST_F(ContentClientTest, RefreshWithoutAnIndexAnswersNothing)
{
    m_server.on("GET", indexPath, FakeHttpAnswer::withStatus(404));
    EXPECT_EQ(await(m_client->fetchIndex()), std::nullopt);
    EXPECT_EQ(await(m_client->fetchIndex()), std::nullopt);
    // The 404 is remembered, so the repeated fetch sent nothing.
    EXPECT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(await(m_client->refresh()), QList<int>());
    // The remembered 404 was asked again.
    EXPECT_EQ(m_server.requests().size(), 2);
    // With no index the refresh reports no changes and warns.
    EXPECT_EQ(lines(LogLevel::warning), QStringList{QStringLiteral("[content] refresh: no index (offline / not published)")});
}

TEST_F(ContentClientTest, RefreshSaysWhetherTheServerSettledTheIndex)
{
    const QByteArray baseline = indexJson({{1, "a"}});
    struct Row {
        const char* name;
        bool cachedBaseline;
        std::optional<FakeHttpAnswer> answer; // none: the server is down
        // The changed app ids, and whether the server gave a definite answer.
        ContentRefreshOutcome expected;
    };
    // A new body, a 304, an empty 200 and a 404 all settle the index. A server error or an
    // unreachable server does not, whether or not a cached body exists. On a first check a new
    // body settles the index but reports nothing, because it only primes.
    const Row rows[] = {
        {"new body", true, FakeHttpAnswer::json(indexJson({{1, "b"}})), {{1}, true}},
        {"new body, first check", false, FakeHttpAnswer::json(indexJson({{1, "b"}})), {{}, true}},
        {"304 over the cached body", true, FakeHttpAnswer::withStatus(304), {{}, true}},
        {"empty 200 over the cached body", true, FakeHttpAnswer::json(""), {{}, true}},
        {"not published", true, FakeHttpAnswer::withStatus(404), {{}, true}},
        {"server error: the cached body, unconfirmed", true, FakeHttpAnswer::withStatus(500), {{}, false}},
        {"server error, nothing cached", false, FakeHttpAnswer::withStatus(500), {{}, false}},
        {"server down: the cached body, unconfirmed", true, std::nullopt, {{}, false}},
        {"server down, nothing cached", false, std::nullopt, {{}, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::FakeStandardDirs dirs;
        test::FakeHttpServer server;
        // With no answer given, the client points at a port of a server that is already gone, as
        // in the index table.
        const QString base = row.answer ? server.baseUrl()
                                        : QStringLiteral("http://127.0.0.1:%1").arg(test::FakeHttpServer().port());
        if (row.answer)
            server.on("GET", indexPath, *row.answer);
        if (row.cachedBaseline) {
            QDir().mkpath(dirs.file(QStringLiteral("content_cache")));
            QFile blob(dirs.file(QStringLiteral("content_cache/index.bin")));
            ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
            blob.write(baseline);
        }
        ContentClient client(std::make_shared<HttpClient>(base), m_tokens.source());
        EXPECT_EQ(await(client.refreshOutcome()), row.expected);
    }
}

TEST_F(ContentClientTest, RefreshCutOffAtFiveSecondsSettlesNothing)
{
    putCache(QStringLiteral("index"), indexJson({{1, "a"}}));
    m_server.on("GET", indexPath, FakeHttpAnswer::json(indexJson({{1, "b"}})).held());
    auto refreshing = m_client->refreshOutcome();
    ASSERT_TRUE(m_server.waitForRequests(1));
    m_clock.advance(5s);
    // A cut-off reports no changes and leaves the index unsettled.
    EXPECT_EQ(await(std::move(refreshing)), (ContentRefreshOutcome{{}, false}));
    m_server.release();
    letLateWorkEnd();
}

TEST_F(ContentClientTest, ReportAndCoverageRequestPostTheirBodiesByteForByte)
{
    m_server.on("POST", QStringLiteral("/api/v1/games/570/report"), FakeHttpAnswer::withStatus(204));
    m_server.on("POST", QStringLiteral("/api/v1/games/570/request"), FakeHttpAnswer::text("ok", 201));

    // Arguments map to the JSON keys v, c, s and t. The body is compared byte for byte, so key
    // order, the empty "s" and the escaping of the quote and newline all matter.
    EXPECT_TRUE(await(m_client->reportProblem(570, "1.2.0", "wrong_tag", "", "Tag \"x\" is wrong\n")));
    EXPECT_TRUE(await(m_client->requestUpdate(570, "76561198000000000")));
    ASSERT_EQ(m_server.requests().size(), 2);
    EXPECT_EQ(m_server.requests()[0].body, QByteArray(R"({"t":"Tag \"x\" is wrong\n","c":"wrong_tag","s":"","v":"1.2.0"})"));
    // Posted as JSON and, like the index, without an Authorization header.
    EXPECT_EQ(m_server.requests()[0].header("content-type"), QByteArray("application/json"));
    EXPECT_FALSE(m_server.requests()[0].header("Authorization"));
    // The update request sends only the "s" field.
    EXPECT_EQ(m_server.requests()[1].body, QByteArray(R"({"s":"76561198000000000"})"));
}

TEST_F(ContentClientTest, FailedPostsAnswerFalse)
{
    m_server.on("POST", QStringLiteral("/api/v1/games/1/report"), FakeHttpAnswer::withStatus(500));
    // The request connection is dropped instead of answered.
    m_server.on("POST", QStringLiteral("/api/v1/games/1/request"), FakeHttpAnswer::dropped());

    // A server error and a dropped connection both give false, and each logs a warning naming the
    // call and the app id.
    EXPECT_FALSE(await(m_client->reportProblem(1, "1.0", "other", "7", "text")));
    EXPECT_FALSE(await(m_client->requestUpdate(1, "7")));
    const QStringList warnings = lines(LogLevel::warning);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("[content] reportProblem(1) failed: ")));
    EXPECT_TRUE(warnings[1].startsWith(QStringLiteral("[content] requestUpdate(1) failed: ")));
}

TEST(NoContentSource, HasNoContentAndSendsNothing)
{
    // Built with no server or token source: every fetch is empty, every refresh reports nothing,
    // and every post answers false.
    NoContentSource none;
    EXPECT_EQ(await(none.fetchIndex()), std::nullopt);
    EXPECT_EQ(await(none.fetchGameContent(570)), std::nullopt);
    EXPECT_EQ(await(none.refresh()), QList<int>());
    EXPECT_EQ(await(none.refreshOutcome()), ContentRefreshOutcome());
    EXPECT_FALSE(await(none.reportProblem(570, "1.0", "other", "1", "text")));
    EXPECT_FALSE(await(none.requestUpdate(570, "1")));
}
