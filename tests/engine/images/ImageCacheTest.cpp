/*
 * Exercises ImageCache end to end against a fake HTTP server, a temporary cache folder and the
 * SQLite plug-in registered on a channel registry. Each test builds a Harness, whose options()
 * wires in the folder, registry, memory budget and a probe that counts decodes and those run on
 * the test's thread. The test then awaits loads and checks images, request counts, decode counts,
 * kept files and memory bytes. Later tests start loads without awaiting them, hold server answers
 * and release them one by one to watch how many downloads run at once and what cancelling a token
 * does.
 */
#include "engine/canvas/PngEncoding.h"
#include "engine/channels/ChannelRegistry.h"
#include "engine/http/CancelToken.h"
#include "engine/http/HttpClient.h"
#include "engine/http/HttpFailure.h"
#include "engine/images/AssetFiles.h"
#include "engine/images/ImageCache.h"
#include "engine/images/ImageLoadError.h"
#include "host/plugins/SqlitePlugin.h"
#include "tests/support/Await.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/StreamingHttpServer.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>
#include <sys/stat.h>

using namespace kestrovin;
using kestrovin::test::await;
using kestrovin::test::drainEvents;
using kestrovin::test::spinUntil;
using kestrovin::test::StreamingHttpServer;
using kestrovin::test::FakeHttpAnswer;
using kestrovin::test::FakeHttpServer;

namespace {

// A solid colour lets a test tell which server answer it got from the centre pixel alone.
QByteArray pngOf(QColor color, QSize size = QSize(8, 6))
{
    // The budget test counts a 16x16 picture of this format as 16*16*4 bytes.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return encodePng(image);
}

// A registry with the host's SQLite plug-in, a fake server and a cache folder, with a
// count of decodes and of any decode that ran on the UI thread.
struct Harness {
    // Declared first, so it is built before the registry that takes it as parent and destroyed
    // after it.
    QWidget view;
    ChannelRegistry registry{&view};
    FakeHttpServer server;
    QTemporaryDir dir;
    // The counters are held by shared_ptr so every copy of the probe keeps them alive on whichever
    // thread it runs.
    std::shared_ptr<std::atomic<int>> decodes = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> uiThreadDecodes = std::make_shared<std::atomic<int>>(0);

    // The cache keeps its index through this plug-in, and the failure test queries that index
    // through the same channel.
    Harness() { host::SqlitePlugin::registerWith(registry.registrarFor(QStringLiteral("SqlitePlugin"))); }

    QString folder() const { return dir.filePath(QStringLiteral("images")); }

    // The default budget is 16 * 1024 * 1024 = 16777216 bytes.
    ImageCacheOptions options(qint64 budget = 16 * 1024 * 1024) const
    {
        ImageCacheOptions options;
        options.folder = folder();
        // options() is const, but the cache takes a non-const registry pointer.
        options.registry = const_cast<ChannelRegistry*>(&registry);
        options.memoryBudgetBytes = budget;
        // Asset keys such as assets/textures/... resolve under the temporary folder's root, where
        // the off-thread test writes its asset.
        options.programFolder = dir.path();
        // main is the thread that calls options(), the test's own, so any decode run there counts
        // as a UI-thread decode.
        options.decodeProbe = [decodes = decodes, ui = uiThreadDecodes, main = QThread::currentThread()] {
            ++*decodes;
            if (QThread::currentThread() == main)
                ++*ui;
        };
        return options;
    }

    QUrl url(const QString& pathAndQuery) const { return QUrl(server.baseUrl() + pathAndQuery); }
    // Only GET requests to exactly this path are counted, so a repeat served from memory or disk
    // adds nothing.
    int requestsTo(const QString& path) const { return int(server.requestsTo("GET", path).size()); }

    QStringList keptFiles() const
    {
        QStringList files = QDir(folder()).entryList(QDir::Files);
        // Leaves out the index database and any file whose name starts with it, so only image
        // files are compared.
        files.removeIf([](const QString& name) { return name.startsWith(QLatin1String("index.db")); });
        return files;
    }
};

QColor centreOf(const QImage& image)
{
    // Integer division: for 8x6 this reads pixel (4, 3).
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

TEST(ImageCache, ServesRepeatsFromMemoryAndThenFromDiskWithoutAskingAgain)
{
    Harness h;
    h.server.on("GET", "/cover.png", FakeHttpAnswer::bytes(pngOf(Qt::red)));
    const QUrl url = h.url(QStringLiteral("/cover.png"));
    {
        ImageCache cache(h.options());
        // The first load downloads and decodes once.
        const QImage first = await(cache.load(url));
        EXPECT_EQ(first.size(), QSize(8, 6));
        EXPECT_EQ(centreOf(first), QColor(Qt::red));
        // An equal cacheKey means the same image data came back from memory, not a second decode.
        EXPECT_EQ(await(cache.load(url)).cacheKey(), first.cacheKey());
        EXPECT_EQ(h.requestsTo("/cover.png"), 1);
        EXPECT_EQ(*h.decodes, 1);
        // Exactly one file, named by fileNameFor(url), is kept for the download.
        EXPECT_EQ(h.keptFiles(), QStringList{ImageCache::fileNameFor(url)});

        // Another size is another decode of the kept file, not another download; so is
        // the same bound met by covering it rather than fitting within it.
        EXPECT_EQ(await(cache.load(url, QSize(4, 0))).size(), QSize(4, 3));
        // 8x6 within 2x2 scales by 1/4 to 2 by 1.5, which the test expects as 2x2.
        EXPECT_EQ(await(cache.load(url, QSize(2, 2))).size(), QSize(2, 2));
        // Covering scales by the larger factor, 1/3, giving about 2.7 by 2, expected as 3x2.
        EXPECT_EQ(await(cache.load(url, QSize(2, 2), DecodeFit::cover)).size(), QSize(3, 2));
        EXPECT_EQ(await(cache.load(url, QSize(2, 2))).size(), QSize(2, 2));
        EXPECT_EQ(h.requestsTo("/cover.png"), 1);
    }
    // The first cache was destroyed at the brace; a new one over the same folder must serve from
    // the kept file, so the count stays at 1.
    ImageCache second(h.options());
    EXPECT_EQ(centreOf(await(second.load(url))), QColor(Qt::red));
    EXPECT_EQ(h.requestsTo("/cover.png"), 1);
    // No decode in any of the above ran on the test's thread.
    EXPECT_EQ(*h.uiThreadDecodes, 0);
}

TEST(ImageCache, EvictForgetsEverySizeTheFileAndTheRow)
{
    Harness h;
    // The first request gets red and every later one blue, so the colour shows whether a load went
    // back to the server.
    h.server.once("GET", "/icon.png", FakeHttpAnswer::bytes(pngOf(Qt::red)));
    h.server.on("GET", "/icon.png", FakeHttpAnswer::bytes(pngOf(Qt::blue)));
    const QUrl url = h.url(QStringLiteral("/icon.png"));
    ImageCache cache(h.options());
    await(cache.load(url));
    await(cache.load(url, QSize(2, 2)));
    ASSERT_EQ(h.requestsTo("/icon.png"), 1);

    // Both the full-size and the 2x2 image were in memory before this.
    await(cache.evict(url));
    EXPECT_TRUE(h.keptFiles().isEmpty());
    EXPECT_EQ(cache.memoryBytes(), 0);
    // Even the 2x2 size is no longer remembered: it downloads again (count 2) and comes back blue.
    EXPECT_EQ(centreOf(await(cache.load(url, QSize(2, 2)))), QColor(Qt::blue));
    EXPECT_EQ(h.requestsTo("/icon.png"), 2);
    // The full size now decodes from the newly kept file without another request.
    EXPECT_EQ(centreOf(await(cache.load(url))), QColor(Qt::blue));
    EXPECT_EQ(h.requestsTo("/icon.png"), 2);

    // The row went too: a fresh cache over the folder finds the new file, not the old one.
    ImageCache fresh(h.options());
    EXPECT_EQ(centreOf(await(fresh.load(url))), QColor(Qt::blue));
    EXPECT_EQ(h.requestsTo("/icon.png"), 2);
}

TEST(ImageCache, ConcurrentLoadsOfOneAddressShareOneRequestAndOneDecode)
{
    Harness h;
    // A held answer keeps the request open until released, so both loads start before any reply.
    h.server.on("GET", "/hero.png", FakeHttpAnswer::bytes(pngOf(Qt::green)).held());
    ImageCache cache(h.options());
    const QUrl url = h.url(QStringLiteral("/hero.png"));
    auto first = cache.load(url);
    auto second = cache.load(url);
    // A single held request for two loads shows they were joined.
    ASSERT_TRUE(test::spinUntil([&] { return h.server.heldCount() == 1; }));
    h.server.release();
    EXPECT_EQ(centreOf(await(std::move(first))), QColor(Qt::green));
    EXPECT_EQ(centreOf(await(std::move(second))), QColor(Qt::green));
    EXPECT_EQ(h.requestsTo("/hero.png"), 1);
    EXPECT_EQ(*h.decodes, 1);
}

TEST(ImageCache, AFailedOrUndecodableAnswerFailsAndKeepsNothing)
{
    struct Case {
        const char* name;
        FakeHttpAnswer answer;
        bool httpFailure;
    };
    const Case cases[] = {
        {"not found", FakeHttpAnswer::withStatus(404, "missing"), true},
        {"server error", FakeHttpAnswer::withStatus(500, "boom"), true},
        {"corrupt body", FakeHttpAnswer::bytes("\x89PNG\r\n\x1a\n this is not really a picture"), false},
    };
    for (const Case& c : cases) {
        // A fresh harness per case so request counts and the folder start empty.
        Harness h;
        h.server.on("GET", "/broken.png", c.answer);
        ImageCache cache(h.options());
        const QUrl url = h.url(QStringLiteral("/broken.png"));
        // The second attempt must ask the server again, so a failure is not remembered.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // HTTP errors surface as HttpFailure; a body that arrives but does not decode surfaces
            // as ImageLoadError.
            if (c.httpFailure)
                EXPECT_THROW(await(cache.load(url)), HttpFailure) << c.name;
            else
                EXPECT_THROW(await(cache.load(url)), ImageLoadError) << c.name;
            EXPECT_EQ(h.requestsTo("/broken.png"), attempt) << c.name;
        }
        EXPECT_TRUE(h.keptFiles().isEmpty()) << c.name;
        EXPECT_EQ(cache.memoryBytes(), 0) << c.name;
        // Nor a row: the index answers no file for the address.
        const QVariantMap rows =
            await(h.registry.invoke(QStringLiteral("kestrovin/sqlite"), QStringLiteral("query"),
                                    QVariantMap{{"database", await(h.registry.invoke(QStringLiteral("kestrovin/sqlite"),
                                                                                      QStringLiteral("open"),
                                                                                      QVariantMap{{"path", h.folder() + "/index.db"}}))},
                                                {"sql", "SELECT COUNT(*) AS n FROM images"},
                                                {"parameters", QVariantList()}}))
                .toMap();
        // The inner invoke opens the cache's index.db through the plug-in and the outer one counts
        // the rows of its images table; the first row's n must be 0.
        EXPECT_EQ(rows.value("rows").toList().value(0).toMap().value("n").toLongLong(), 0) << c.name;
    }
}

TEST(ImageCache, ADownloadLongerThanAnImageMayBeIsRefusedAndKeepsNothing)
{
    Harness h;
    constexpr qsizetype limit = imageBodyLimitBytes;
    // One byte over the limit, to be cut while reading.
    h.server.on("GET", "/huge.png", FakeHttpAnswer::bytes(QByteArray(limit + 1, 'x')));
    // A small valid PNG whose content-length header announces a length the cache must refuse.
    h.server.on("GET", "/announced.png", FakeHttpAnswer::bytes(pngOf(Qt::red)).withHeader("content-length", "1073741824"));
    ImageCache cache(h.options());
    for (const char* path : {"/huge.png", "/announced.png"}) {
        try {
            await(cache.load(h.url(QString::fromLatin1(path))));
            // Reached only if the load succeeded.
            ADD_FAILURE() << path << " was loaded";
        } catch (const HttpFailure& failure) {
            EXPECT_EQ(failure.kind(), HttpFailureKind::bodyTooLarge) << path;
        }
    }
    EXPECT_TRUE(h.keptFiles().isEmpty());
    EXPECT_EQ(cache.memoryBytes(), 0);
}

TEST(ImageCache, AKeptFileThatNoLongerDecodesIsDownloadedAgain)
{
    Harness h;
    h.server.on("GET", "/capsule.png", FakeHttpAnswer::bytes(pngOf(Qt::cyan)));
    const QUrl url = h.url(QStringLiteral("/capsule.png"));
    {
        ImageCache cache(h.options());
        await(cache.load(url));
    }
    // Overwrites the kept file with bytes that do not decode.
    QFile kept(QDir(h.folder()).filePath(ImageCache::fileNameFor(url)));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly | QIODevice::Truncate));
    kept.write("half a file");
    kept.close();

    {
        ImageCache cache(h.options());
        // The second cache finds the file, fails to decode it and downloads again (count 2).
        EXPECT_EQ(centreOf(await(cache.load(url))), QColor(Qt::cyan));
        EXPECT_EQ(h.requestsTo("/capsule.png"), 2);
    }
    // A third cache reads the newly kept file, so the count stays at 2.
    ImageCache cache(h.options());
    EXPECT_EQ(centreOf(await(cache.load(url))), QColor(Qt::cyan));
    EXPECT_EQ(h.requestsTo("/capsule.png"), 2);
}

TEST(ImageCache, SendsThePathAndQueryExactlyAsWritten)
{
    Harness h;
    h.server.on("GET", "/art/hero wide.png", FakeHttpAnswer::bytes(pngOf(Qt::yellow)));
    ImageCache cache(h.options());
    // The encoded space in the path and the %2B in the query must reach the server unchanged.
    await(cache.load(h.url(QStringLiteral("/art/hero%20wide.png?t=1700000000&v=a%2Bb"))));
    ASSERT_EQ(h.server.requests().size(), 1);
    const auto& request = h.server.requests().front();
    EXPECT_EQ(request.path, QStringLiteral("/art/hero wide.png"));
    // The raw query keeps %2B as written rather than turning it into a plus or a space.
    EXPECT_EQ(request.rawQuery, QByteArray("t=1700000000&v=a%2Bb"));
}

TEST(ImageCache, KeepsTheMostRecentlyUsedImagesWithinItsBudget)
{
    Harness h;
    const QSize size(16, 16);
    // 1024 bytes each, so a budget of 3072 holds exactly three.
    const qint64 imageBytes = 16 * 16 * 4;
    for (const char* name : {"/a.png", "/b.png", "/c.png", "/d.png"})
        h.server.on("GET", QString::fromLatin1(name), FakeHttpAnswer::bytes(pngOf(Qt::magenta, size)));
    ImageCache cache(h.options(3 * imageBytes));
    const auto load = [&](const char* name) { await(cache.load(h.url(QString::fromLatin1(name)))); };
    load("/a.png");
    load("/b.png");
    load("/c.png");
    EXPECT_EQ(cache.memoryBytes(), 3 * imageBytes);
    // Served from memory (decodes stay at 3) and marks a as the most recent.
    load("/a.png"); // now the most recent
    EXPECT_EQ(*h.decodes, 3);
    // Room for d needs one image out, and b is then the least recently used.
    load("/d.png"); // pushes out b, the least recent
    EXPECT_EQ(*h.decodes, 4);
    EXPECT_LE(cache.memoryBytes(), 3 * imageBytes);
    load("/a.png");
    load("/d.png");
    EXPECT_EQ(*h.decodes, 4);
    // b's file is still on disk, so it is decoded again but not downloaded.
    load("/b.png"); // from disk: decoded again, not downloaded
    EXPECT_EQ(*h.decodes, 5);
    EXPECT_EQ(h.requestsTo("/b.png"), 1);
    EXPECT_LE(cache.memoryBytes(), 3 * imageBytes);
}

TEST(ImageCache, DecodesFilesAndAssetsOffTheUiThread)
{
    Harness h;
    // Half alpha checks that transparency survives the asset path.
    QImage picture(6, 4, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    ASSERT_TRUE(QDir(h.dir.path()).mkpath(QStringLiteral("assets/textures")));
    const QString assetFile = h.dir.filePath(QStringLiteral("assets/textures/grain-test.png"));
    ASSERT_TRUE(picture.save(assetFile));
    h.server.on("GET", "/net.png", FakeHttpAnswer::bytes(pngOf(Qt::red)));
    ImageCache cache(h.options());

    // assetUrl keys resolve under programFolder, the temporary directory.
    const QImage asset = await(cache.load(assetUrl(QStringLiteral("assets/textures/grain-test.png"))));
    EXPECT_EQ(asset.size(), QSize(6, 4));
    EXPECT_EQ(asset.pixelColor(1, 1).alpha(), 128);
    // 6x4 within 3x3 scales by 1/2 to 3x2.
    EXPECT_EQ(await(cache.load(QUrl::fromLocalFile(assetFile), QSize(3, 3))).size(), QSize(3, 2));
    await(cache.load(h.url(QStringLiteral("/net.png"))));
    // One decode each for the asset, the local file and the download.
    EXPECT_EQ(*h.decodes, 3);
    EXPECT_EQ(*h.uiThreadDecodes, 0);

    // A key that climbs out with .. is refused rather than read.
    EXPECT_THROW(await(cache.load(assetUrl(QStringLiteral("assets/../../etc/passwd")))), ImageLoadError);
    EXPECT_THROW(await(cache.load(QUrl::fromLocalFile(h.dir.filePath(QStringLiteral("missing.png"))))), ImageLoadError);
    {
        // A named pipe that never gets a writer, as a file and as an asset: unreadable,
        // never waited on.
        const test::Watchdog watchdog("loading images held by named pipes", std::chrono::seconds(10));
        const QString pipe = h.dir.filePath(QStringLiteral("assets/textures/pipe.png"));
        // A FIFO with no writer.
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        EXPECT_THROW(await(cache.load(QUrl::fromLocalFile(pipe))), ImageLoadError);
        EXPECT_THROW(await(cache.load(assetUrl(QStringLiteral("assets/textures/pipe.png")))), ImageLoadError);
    }
    // An unsupported scheme fails as a load error, not as an HTTP failure.
    EXPECT_THROW(await(cache.load(QUrl(QStringLiteral("ftp://127.0.0.1/x.png")))), ImageLoadError);
    // Only downloads are kept on disk.
    EXPECT_EQ(h.keptFiles(), QStringList{ImageCache::fileNameFor(h.url(QStringLiteral("/net.png")))});
}

namespace {

// What became of one load started without waiting for it.
struct LoadOutcome {
    // Set whether the load succeeded or threw.
    bool ended = false;
    // Stays null when the load failed or was cancelled.
    QImage image;
};

// Swallows every exception, so a failed or cancelled load simply ends with a null image.
QCoro::Task<> recordLoad(QCoro::Task<QImage> loading, std::shared_ptr<LoadOutcome> outcome)
{
    try {
        outcome->image = co_await std::move(loading);
    } catch (...) {
    }
    outcome->ended = true;
}

std::shared_ptr<LoadOutcome> startLoad(QCoro::Task<QImage> loading)
{
    auto outcome = std::make_shared<LoadOutcome>();
    // Called without awaiting; the shared outcome is how the test later sees the result.
    recordLoad(std::move(loading), outcome);
    return outcome;
}

QString coverPath(int index)
{
    // Index 3 gives "/cover-3.png".
    return QStringLiteral("/cover-%1.png").arg(index);
}

// Covers 0 to count - 1, each answered only when the test releases it.
void serveHeldCovers(FakeHttpServer& server, int count, QColor color)
{
    for (int i = 0; i < count; ++i)
        server.on("GET", coverPath(i), FakeHttpAnswer::bytes(pngOf(color)).held());
}

bool allEnded(const std::vector<std::shared_ptr<LoadOutcome>>& outcomes)
{
    // True for an empty list.
    return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& outcome) { return outcome->ended; });
}

} // namespace

TEST(ImageCache, DownloadsToOneServerRunAFewAtATimeAcrossCachesAndAllArrive)
{
    Harness h;
    constexpr int covers = 40;
    serveHeldCovers(h.server, covers, Qt::green);
    // Two caches, as the program has (the grid's and the pages'): their downloads share
    // the server's bound.
    ImageCache grid(h.options());
    ImageCache pages(h.options());
    std::vector<std::shared_ptr<LoadOutcome>> outcomes;
    for (int i = 0; i < covers; ++i)
        outcomes.push_back(startLoad((i % 2 ? pages : grid).load(h.url(coverPath(i)))));

    int mostAtOnce = 0;
    int answered = 0;
    while (answered < covers) {
        // Lets every download that may start reach the server before counting.
        const int due = std::min(HttpClient::connectionsPerClient, covers - answered);
        ASSERT_TRUE(spinUntil([&] { return h.server.heldCount() >= due; }));
        // Gives any download beyond the bound a chance to reach the server before counting, so a
        // breach would show.
        drainEvents();
        mostAtOnce = std::max(mostAtOnce, h.server.heldCount());
        // Frees one slot per round, so the next queued download may start.
        ASSERT_TRUE(h.server.releaseOne()) << answered << " answered, none held";
        ++answered;
    }
    EXPECT_LE(mostAtOnce, HttpClient::connectionsPerClient);
    // Equality shows the bound is actually reached, not merely never exceeded.
    EXPECT_EQ(mostAtOnce, HttpClient::connectionsPerClient);
    ASSERT_TRUE(spinUntil([&] { return allEnded(outcomes); }));
    for (int i = 0; i < covers; ++i)
        EXPECT_EQ(centreOf(outcomes[i]->image), QColor(Qt::green)) << i;
    // Each cover was requested once.
    EXPECT_EQ(int(h.server.requests().size()), covers);
    // Requests reuse connections instead of opening one each.
    EXPECT_LE(h.server.connectionCount(), HttpClient::connectionsPerClient);
}

TEST(ImageCache, ADownloadNobodyWaitsForLeavesTheQueueOrStops)
{
    Harness h;
    constexpr int covers = 16;
    serveHeldCovers(h.server, covers, Qt::blue);
    ImageCache cache(h.options());
    // One token per load, each cancellable alone.
    std::vector<CancelToken> waiters(covers);
    std::vector<std::shared_ptr<LoadOutcome>> outcomes;
    for (int i = 0; i < covers; ++i)
        outcomes.push_back(startLoad(cache.load(h.url(coverPath(i)), {}, DecodeFit::within, waiters[i])));
    // The first connectionsPerClient downloads run; the rest queue.
    ASSERT_TRUE(spinUntil([&] { return h.server.heldCount() == HttpClient::connectionsPerClient; }));

    // The cards of the first two running and of every waiting download scroll away;
    // cover 7 waits on, cover 8 is wanted by a load without a token too.
    auto kept = startLoad(cache.load(h.url(coverPath(8))));
    for (int i = 0; i < covers; ++i) {
        // Cancels every token except 2, 3, 4, 5 and 7, including 8's and the running 0 and 1.
        if (i != 2 && i != 3 && i != 4 && i != 5 && i != 7)
            waiters[i].cancel();
    }
    // The two stopped ones end at once and free their connections for 7 and 8.
    ASSERT_TRUE(spinUntil([&] { return outcomes[0]->ended && outcomes[1]->ended; }));
    // The two freed connections go to 7 and 8, the only queued covers still wanted.
    ASSERT_TRUE(spinUntil([&] { return h.server.requests().size() == 8; }));
    h.server.release();
    ASSERT_TRUE(spinUntil([&] { return kept->ended && allEnded(outcomes); }));

    QStringList asked;
    for (const auto& request : h.server.requests())
        asked << request.path;
    asked.sort();
    // The expected list assumes covers 0 to 5 were the running ones when the tokens fired.
    EXPECT_EQ(asked, (QStringList{coverPath(0), coverPath(1), coverPath(2), coverPath(3), coverPath(4), coverPath(5),
                                  coverPath(7), coverPath(8)}));
    // Cancelled loads end with a null image; cover 8 is not among them.
    for (int i : {0, 1, 6, 9, 10, 11, 12, 13, 14, 15}) {
        EXPECT_TRUE(outcomes[i]->ended) << i;
        EXPECT_TRUE(outcomes[i]->image.isNull()) << i;
    }
    // Cover 8's token was cancelled, yet its outcome still gets the image because the shared
    // download ran on for the tokenless load.
    for (int i : {2, 3, 4, 5, 7, 8})
        EXPECT_EQ(centreOf(outcomes[i]->image), QColor(Qt::blue)) << i;
    EXPECT_EQ(centreOf(kept->image), QColor(Qt::blue));

    // A card that scrolls back asks afresh and gets its cover.
    h.server.on("GET", coverPath(10), FakeHttpAnswer::bytes(pngOf(Qt::red)));
    CancelToken back;
    EXPECT_EQ(centreOf(await(cache.load(h.url(coverPath(10)), {}, DecodeFit::within, back))), QColor(Qt::red));
}

// Every image answered with 200 MB: each download is cut at the image limit and only a
// few run at once, so the bodies held together stay a few times that limit.
TEST(ImageCache, HugeAnswersAreCutAtTheImageLimitAFewAtATime)
{
    Harness h;
    constexpr int covers = 24;
    // 200,000,000 bytes per answer.
    constexpr qint64 hugeBody = 200ll * 1000 * 1000;
    StreamingHttpServer flood(StreamingHttpServer::Answer{
        200, {{"content-type", "image/jpeg"}}, StreamingHttpServer::Framing::chunked, hugeBody});
    ImageCache cache(h.options());
    std::vector<std::shared_ptr<LoadOutcome>> outcomes;
    for (int i = 0; i < covers; ++i)
        outcomes.push_back(startLoad(cache.load(QUrl(flood.baseUrl() + coverPath(i)))));
    // Allows up to 60 seconds for all 24 to end.
    ASSERT_TRUE(spinUntil([&] { return allEnded(outcomes); }, 60000));

    for (int i = 0; i < covers; ++i)
        EXPECT_TRUE(outcomes[i]->image.isNull()) << i;
    // No request was skipped or merged.
    EXPECT_EQ(flood.requestCount(), covers);
    EXPECT_LE(flood.mostAtOnce(), HttpClient::connectionsPerClient);
    // What the kernel took bounds what was read: the limit, and the socket buffers.
    constexpr qint64 slack = 4 * HttpBodyLimits::mebibyte;
    EXPECT_LE(flood.bodyBytesSent(), covers * (imageBodyLimitBytes + slack));
    EXPECT_TRUE(h.keptFiles().isEmpty());
}
