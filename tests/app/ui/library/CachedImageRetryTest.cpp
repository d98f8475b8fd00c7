/*
 * Drives RetryingNetworkImage through the engine's image cache against a local fake HTTP server,
 * counting requests per path. The fixture registers the SQLite plug-in, points the cache at a
 * temporary folder and installs a virtual clock, so retry delays advance only when the test moves
 * the clock. One test checks that a 404, a 500 and an undecodable body are each fetched exactly
 * three times and that the fallback stays shown afterwards. The other checks that an icon name
 * holding ? and # reaches the server as a single path segment.
 */
#include "app/steam/online/SteamImageUrls.h"
#include "app/ui/library/ImageCacheLoader.h"
#include "app/ui/library/RetryingNetworkImage.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "engine/canvas/PngEncoding.h"
#include "engine/channels/ChannelRegistry.h"
#include "engine/images/ImageCache.h"
#include "host/plugins/SqlitePlugin.h"
#include "tests/support/Await.h"
#include "tests/support/FakeHttpServer.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

// Fallback painter that draws nothing; the tests only check that a fallback exists.
class BlankPainter final : public ImagePainter {
public:
    void paint(QPainter&, const QRectF&, const ImageColors&) override {}
};

// The engine's image cache over the host's SQLite plug-in, a temporary folder and a
// fake server on 127.0.0.1; retries run on a virtual clock.
struct CachedRetryTest : ::testing::Test {
    QWidget view;
    ChannelRegistry registry{&view};
    FakeHttpServer server;
    QTemporaryDir dir;
    VirtualClock clock;
    // Declared after `clock`, so the override is built after the clock and torn down before it.
    ClockOverride useClock{clock};
    std::shared_ptr<ImageCacheLoader> loader;

    // The SQLite plug-in is registered on the registry before the cache is built over that
    // registry.
    CachedRetryTest()
    {
        host::SqlitePlugin::registerWith(registry.registrarFor(QStringLiteral("SqlitePlugin")));
        ImageCacheOptions options;
        options.folder = dir.filePath(QStringLiteral("images"));
        options.registry = &registry;
        options.programFolder = dir.path();
        loader = std::make_shared<ImageCacheLoader>(std::make_shared<ImageCache>(options));
    }

    int requestsTo(const QString& path) const { return int(server.requestsTo("GET", path).size()); }
};

} // namespace

TEST_F(CachedRetryTest, AFailingDownloadIsAskedThreeTimesThenTheFallbackStays)
{
    server.on("GET", "/404.png", FakeHttpAnswer::withStatus(404));
    server.on("GET", "/500.png", FakeHttpAnswer::withStatus(500));
    server.on("GET", "/corrupt.png", FakeHttpAnswer::bytes("not a picture"));
    for (const QString path : {"/404.png", "/500.png", "/corrupt.png"}) {
        RetryingNetworkImage image(loader, server.baseUrl() + path, QSize(40, 60), [] { return std::make_unique<BlankPainter>(); });
        // Each pass waits for the load-th request to end in the failed phase, then moves the clock
        // 500 ms so that the next retry can fall due.
        for (int load = 1; load <= 3; ++load) {
            ASSERT_TRUE(spinUntil([&] {
                return requestsTo(path) == load && image.phase() == RetryingNetworkImage::Phase::failed;
            })) << path.toStdString() << " load " << load << " requests " << requestsTo(path) << " phase " << int(image.phase());
            EXPECT_NE(image.fallback(), nullptr);
            clock.advance(500ms);
        }
        // Five more virtual seconds and a 200 ms event spin give any fourth retry its chance; none
        // may come, so the count stays at 3 and attempt() reads 2.
        clock.advance(5s);
        spinUntil([] { return false; }, 200);
        EXPECT_EQ(requestsTo(path), 3) << path.toStdString();
        EXPECT_EQ(image.attempt(), 2);
    }
}

TEST_F(CachedRetryTest, AnIconNameWithQueryOrFragmentMarksReachesTheServerAsOneSegment)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // The server is keyed by the decoded path, with ? and # as literal characters.
    const QString path = QStringLiteral("/steamcommunity/public/images/apps/620/a?b#c.png");
    server.on("GET", path, FakeHttpAnswer::bytes(encodePng(picture)));
    // The name is percent-encoded into one segment, so neither mark can start a query or a
    // fragment; the server then sees an empty raw query.
    const QString url = steamCdnIconUrlOn(server.baseUrl(), 620, QStringLiteral("a?b#c.png"));
    RetryingNetworkImage image(loader, url, QSize(4, 4), [] { return std::make_unique<BlankPainter>(); });
    ASSERT_TRUE(spinUntil([&] { return image.phase() == RetryingNetworkImage::Phase::loaded; }));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, path);
    EXPECT_TRUE(server.requests().first().rawQuery.isEmpty());
}
