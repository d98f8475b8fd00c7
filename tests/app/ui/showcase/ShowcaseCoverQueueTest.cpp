#include "ShowcasePageHolders.h"

#include "app/core/AppLog.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/showcase/ShowcaseCollage.h"
#include "app/ui/showcase/ShowcasePage.h"
#include "app/ui/showcase/ShowcaseRendering.h"
#include "app/ui/showcase/ShowcaseResultDialog.h"
#include "engine/canvas/PngEncoding.h"
#include "engine/http/HttpClient.h"
#include "engine/state/Container.h"
#include "tests/support/Await.h"
#include "tests/support/FakeHttpServer.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace kestrovin;
using kestrovin::test::FakeHttpAnswer;
using kestrovin::test::FakeHttpServer;

namespace {

// Which tiles the collage was given an image for.
QList<bool>* tilesSeen = nullptr;

QCoro::Task<QByteArray> recordTiles(CollageInputs inputs)
{
    for (const ShowcaseTile& tile : inputs.tiles)
        tilesSeen->append(tile.image.has_value());
    QImage tiny(16, 9, QImage::Format_RGB32);
    tiny.fill(Qt::green);
    co_return encodePng(tiny);
}

} // namespace

// The first showcase of a large collection on an empty image cache, against a loaded
// server that takes a few connections at a time, answers each request after a while and
// closes the connection: every cover is asked for once and drawn, because the downloads
// queue a few at a time and each one's time limits start only when it starts. The one
// cover the server does not have is logged once and drawn as a placeholder.
TEST(ShowcaseCoverQueue, TheFirstShowcaseOfManyGamesAsksForEveryCoverAndDrawsIt)
{
    constexpr int count = 400;
    constexpr int firstAppId = 1000;
    constexpr int missing = firstAppId + 77;
    QList<bool> tiles;
    tilesSeen = &tiles;
    auto sink = std::make_shared<CapturingLogSink>();
    LogSinkRegistration registration(sink);

    FakeHttpServer server;
    server.acceptAtMost(4);
    QImage cover(60, 90, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);
    const QByteArray coverPng = encodePng(cover);
    for (int i = 0; i < count; ++i) {
        const int appId = firstAppId + i;
        server.on("GET", QStringLiteral("/apps/%1/library_600x900.png").arg(appId),
                  appId == missing ? FakeHttpAnswer::withStatus(404, "gone").withoutLength().after(10)
                                   : FakeHttpAnswer::bytes(coverPng).withoutLength().after(10));
    }

    QTemporaryDir files;
    const QList<OwnedGame> games = test::numberedGames(count, firstAppId, QStringLiteral("Game"));
    const QString base = server.baseUrl();
    const auto storeItemOf = [base](int appId) {
        StoreItem item;
        item.appId = appId;
        item.capsuleUrl = QStringLiteral("%1/apps/%2/library_600x900.png").arg(base).arg(appId);
        return item;
    };
    // Limits far above one answer's time, far below the time all of them take four
    // at a time.
    Overrides holders = test::showcasePageHolders(games, storeItemOf, files.filePath(QStringLiteral("image_cache")),
                                                  [](ImageCacheOptions& options) {
                                                      options.http.connectTimeout = std::chrono::milliseconds(1000);
                                                      options.http.receiveTimeout = std::chrono::milliseconds(1000);
                                                      options.http.totalTimeout = std::chrono::milliseconds(2000);
                                                  });
    holders.add(collageRendererProvider, ValueProvider<CollageRenderer>([](Ref) -> CollageRenderer { return recordTiles; }));
    auto container = std::make_unique<Container>(std::move(holders));
    auto page = std::make_unique<ShowcasePage>(*container);
    page->resize(900, 800);
    page->show();
    ASSERT_TRUE(test::spinUntil([&] { return page->games().size() == count; }));

    QTest::mouseClick(page->createButton()->button(), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([] { return !test::shownShowcaseResults().isEmpty(); }, 60000));

    ASSERT_EQ(tiles.size(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(tiles[i], firstAppId + i != missing) << "tile " << i;
    EXPECT_EQ(int(server.requests().size()), count);
    std::vector<LogRecord> warnings;
    for (const LogRecord& record : sink->records()) {
        if (record.level == LogLevel::warning)
            warnings.push_back(record);
    }
    ASSERT_EQ(warnings.size(), 1u) << sink->messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.front().message.contains(QString::number(missing))) << warnings.front().message.toStdString();
    EXPECT_TRUE(describeError(warnings.front().error).contains(QStringLiteral("404")))
        << describeError(warnings.front().error).toStdString();

    for (ShowcaseResultDialog* dialog : test::shownShowcaseResults())
        delete dialog;
    page.reset();
    container.reset();
    tilesSeen = nullptr;
}
