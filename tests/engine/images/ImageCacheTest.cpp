#include "engine/canvas/PngEncoding.h"
#include "engine/channels/ChannelRegistry.h"
#include "engine/http/HttpFailure.h"
#include "engine/images/AssetFiles.h"
#include "engine/images/ImageCache.h"
#include "engine/images/ImageLoadError.h"
#include "host/plugins/SqlitePlugin.h"
#include "tests/support/Await.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sys/stat.h>

using namespace kestrovin;
using kestrovin::test::await;
using kestrovin::test::FakeHttpAnswer;
using kestrovin::test::FakeHttpServer;

namespace {

QByteArray pngOf(QColor color, QSize size = QSize(8, 6))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return encodePng(image);
}

// A registry with the host's SQLite plug-in, a fake server and a cache folder, with a
// count of decodes and of any decode that ran on the UI thread.
struct Harness {
    QWidget view;
    ChannelRegistry registry{&view};
    FakeHttpServer server;
    QTemporaryDir dir;
    std::shared_ptr<std::atomic<int>> decodes = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> uiThreadDecodes = std::make_shared<std::atomic<int>>(0);

    Harness() { host::SqlitePlugin::registerWith(registry.registrarFor(QStringLiteral("SqlitePlugin"))); }

    QString folder() const { return dir.filePath(QStringLiteral("images")); }

    ImageCacheOptions options(qint64 budget = 16 * 1024 * 1024) const
    {
        ImageCacheOptions options;
        options.folder = folder();
        options.registry = const_cast<ChannelRegistry*>(&registry);
        options.memoryBudgetBytes = budget;
        options.programFolder = dir.path();
        options.decodeProbe = [decodes = decodes, ui = uiThreadDecodes, main = QThread::currentThread()] {
            ++*decodes;
            if (QThread::currentThread() == main)
                ++*ui;
        };
        return options;
    }

    QUrl url(const QString& pathAndQuery) const { return QUrl(server.baseUrl() + pathAndQuery); }
    int requestsTo(const QString& path) const { return int(server.requestsTo("GET", path).size()); }

    QStringList keptFiles() const
    {
        QStringList files = QDir(folder()).entryList(QDir::Files);
        files.removeIf([](const QString& name) { return name.startsWith(QLatin1String("index.db")); });
        return files;
    }
};

QColor centreOf(const QImage& image)
{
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
        const QImage first = await(cache.load(url));
        EXPECT_EQ(first.size(), QSize(8, 6));
        EXPECT_EQ(centreOf(first), QColor(Qt::red));
        EXPECT_EQ(await(cache.load(url)).cacheKey(), first.cacheKey());
        EXPECT_EQ(h.requestsTo("/cover.png"), 1);
        EXPECT_EQ(*h.decodes, 1);
        EXPECT_EQ(h.keptFiles(), QStringList{ImageCache::fileNameFor(url)});

        // Another size is another decode of the kept file, not another download; so is
        // the same bound met by covering it rather than fitting within it.
        EXPECT_EQ(await(cache.load(url, QSize(4, 0))).size(), QSize(4, 3));
        EXPECT_EQ(await(cache.load(url, QSize(2, 2))).size(), QSize(2, 2));
        EXPECT_EQ(await(cache.load(url, QSize(2, 2), DecodeFit::cover)).size(), QSize(3, 2));
        EXPECT_EQ(await(cache.load(url, QSize(2, 2))).size(), QSize(2, 2));
        EXPECT_EQ(h.requestsTo("/cover.png"), 1);
    }
    ImageCache second(h.options());
    EXPECT_EQ(centreOf(await(second.load(url))), QColor(Qt::red));
    EXPECT_EQ(h.requestsTo("/cover.png"), 1);
    EXPECT_EQ(*h.uiThreadDecodes, 0);
}

TEST(ImageCache, EvictForgetsEverySizeTheFileAndTheRow)
{
    Harness h;
    h.server.once("GET", "/icon.png", FakeHttpAnswer::bytes(pngOf(Qt::red)));
    h.server.on("GET", "/icon.png", FakeHttpAnswer::bytes(pngOf(Qt::blue)));
    const QUrl url = h.url(QStringLiteral("/icon.png"));
    ImageCache cache(h.options());
    await(cache.load(url));
    await(cache.load(url, QSize(2, 2)));
    ASSERT_EQ(h.requestsTo("/icon.png"), 1);

    await(cache.evict(url));
    EXPECT_TRUE(h.keptFiles().isEmpty());
    EXPECT_EQ(cache.memoryBytes(), 0);
    EXPECT_EQ(centreOf(await(cache.load(url, QSize(2, 2)))), QColor(Qt::blue));
    EXPECT_EQ(h.requestsTo("/icon.png"), 2);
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
    h.server.on("GET", "/hero.png", FakeHttpAnswer::bytes(pngOf(Qt::green)).held());
    ImageCache cache(h.options());
    const QUrl url = h.url(QStringLiteral("/hero.png"));
    auto first = cache.load(url);
    auto second = cache.load(url);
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
        Harness h;
        h.server.on("GET", "/broken.png", c.answer);
        ImageCache cache(h.options());
        const QUrl url = h.url(QStringLiteral("/broken.png"));
        for (int attempt = 1; attempt <= 2; ++attempt) {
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
        EXPECT_EQ(rows.value("rows").toList().value(0).toMap().value("n").toLongLong(), 0) << c.name;
    }
}

TEST(ImageCache, ADownloadLongerThanAnImageMayBeIsRefusedAndKeepsNothing)
{
    Harness h;
    constexpr qsizetype limit = 10 * 1024 * 1024;
    h.server.on("GET", "/huge.png", FakeHttpAnswer::bytes(QByteArray(limit + 1, 'x')));
    h.server.on("GET", "/announced.png", FakeHttpAnswer::bytes(pngOf(Qt::red)).withHeader("content-length", "1073741824"));
    ImageCache cache(h.options());
    for (const char* path : {"/huge.png", "/announced.png"}) {
        try {
            await(cache.load(h.url(QString::fromLatin1(path))));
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
    QFile kept(QDir(h.folder()).filePath(ImageCache::fileNameFor(url)));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly | QIODevice::Truncate));
    kept.write("half a file");
    kept.close();

    {
        ImageCache cache(h.options());
        EXPECT_EQ(centreOf(await(cache.load(url))), QColor(Qt::cyan));
        EXPECT_EQ(h.requestsTo("/capsule.png"), 2);
    }
    ImageCache cache(h.options());
    EXPECT_EQ(centreOf(await(cache.load(url))), QColor(Qt::cyan));
    EXPECT_EQ(h.requestsTo("/capsule.png"), 2);
}

TEST(ImageCache, SendsThePathAndQueryExactlyAsWritten)
{
    Harness h;
    h.server.on("GET", "/art/hero wide.png", FakeHttpAnswer::bytes(pngOf(Qt::yellow)));
    ImageCache cache(h.options());
    await(cache.load(h.url(QStringLiteral("/art/hero%20wide.png?t=1700000000&v=a%2Bb"))));
    ASSERT_EQ(h.server.requests().size(), 1);
    const auto& request = h.server.requests().front();
    EXPECT_EQ(request.path, QStringLiteral("/art/hero wide.png"));
    EXPECT_EQ(request.rawQuery, QByteArray("t=1700000000&v=a%2Bb"));
}

TEST(ImageCache, KeepsTheMostRecentlyUsedImagesWithinItsBudget)
{
    Harness h;
    const QSize size(16, 16);
    const qint64 imageBytes = 16 * 16 * 4;
    for (const char* name : {"/a.png", "/b.png", "/c.png", "/d.png"})
        h.server.on("GET", QString::fromLatin1(name), FakeHttpAnswer::bytes(pngOf(Qt::magenta, size)));
    ImageCache cache(h.options(3 * imageBytes));
    const auto load = [&](const char* name) { await(cache.load(h.url(QString::fromLatin1(name)))); };
    load("/a.png");
    load("/b.png");
    load("/c.png");
    EXPECT_EQ(cache.memoryBytes(), 3 * imageBytes);
    load("/a.png"); // now the most recent
    EXPECT_EQ(*h.decodes, 3);
    load("/d.png"); // pushes out b, the least recent
    EXPECT_EQ(*h.decodes, 4);
    EXPECT_LE(cache.memoryBytes(), 3 * imageBytes);
    load("/a.png");
    load("/d.png");
    EXPECT_EQ(*h.decodes, 4);
    load("/b.png"); // from disk: decoded again, not downloaded
    EXPECT_EQ(*h.decodes, 5);
    EXPECT_EQ(h.requestsTo("/b.png"), 1);
    EXPECT_LE(cache.memoryBytes(), 3 * imageBytes);
}

TEST(ImageCache, DecodesFilesAndAssetsOffTheUiThread)
{
    Harness h;
    QImage picture(6, 4, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    ASSERT_TRUE(QDir(h.dir.path()).mkpath(QStringLiteral("assets/textures")));
    const QString assetFile = h.dir.filePath(QStringLiteral("assets/textures/grain-test.png"));
    ASSERT_TRUE(picture.save(assetFile));
    h.server.on("GET", "/net.png", FakeHttpAnswer::bytes(pngOf(Qt::red)));
    ImageCache cache(h.options());

    const QImage asset = await(cache.load(assetUrl(QStringLiteral("assets/textures/grain-test.png"))));
    EXPECT_EQ(asset.size(), QSize(6, 4));
    EXPECT_EQ(asset.pixelColor(1, 1).alpha(), 128);
    EXPECT_EQ(await(cache.load(QUrl::fromLocalFile(assetFile), QSize(3, 3))).size(), QSize(3, 2));
    await(cache.load(h.url(QStringLiteral("/net.png"))));
    EXPECT_EQ(*h.decodes, 3);
    EXPECT_EQ(*h.uiThreadDecodes, 0);

    EXPECT_THROW(await(cache.load(assetUrl(QStringLiteral("assets/../../etc/passwd")))), ImageLoadError);
    EXPECT_THROW(await(cache.load(QUrl::fromLocalFile(h.dir.filePath(QStringLiteral("missing.png"))))), ImageLoadError);
    {
        // A named pipe that never gets a writer, as a file and as an asset: unreadable,
        // never waited on.
        const test::Watchdog watchdog("loading images held by named pipes", std::chrono::seconds(10));
        const QString pipe = h.dir.filePath(QStringLiteral("assets/textures/pipe.png"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        EXPECT_THROW(await(cache.load(QUrl::fromLocalFile(pipe))), ImageLoadError);
        EXPECT_THROW(await(cache.load(assetUrl(QStringLiteral("assets/textures/pipe.png")))), ImageLoadError);
    }
    EXPECT_THROW(await(cache.load(QUrl(QStringLiteral("ftp://127.0.0.1/x.png")))), ImageLoadError);
    // Only downloads are kept on disk.
    EXPECT_EQ(h.keptFiles(), QStringList{ImageCache::fileNameFor(h.url(QStringLiteral("/net.png")))});
}
