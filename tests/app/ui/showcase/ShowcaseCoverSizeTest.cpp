#include "ShowcasePageHolders.h"

#include "app/ui/kit/KitButton.h"
#include "app/ui/showcase/ShowcaseCollage.h"
#include "app/ui/showcase/ShowcasePage.h"
#include "app/ui/showcase/ShowcaseRendering.h"
#include "app/ui/showcase/ShowcaseResultDialog.h"
#include "app/ui/showcase/ShowcaseSizes.h"
#include "app/ui/showcase/ShowcaseText.h"
#include "engine/canvas/AssetFonts.h"
#include "engine/state/Container.h"
#include "tests/support/Await.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrovin;

namespace {

// Covers as Steam's library cache keeps them: 600 × 900 JPEG files with gradients,
// shapes, outlines and lettering, plus one game that only has a wide header image and
// one whose cover file is missing.
QByteArray sizedCoverJpeg(int seed, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv((seed * 67) % 360, 170, 230));
    gradient.setColorAt(1, QColor::fromHsv((seed * 67 + 150) % 360, 210, 50));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor::fromHsv((seed * 31 + i * 29) % 360, 200, 220, 160));
        painter.setPen(QPen(QColor(250, 250, 240), 4));
        painter.drawEllipse(QPointF((seed * 53 + i * 97) % size.width(), (seed * 41 + i * 131) % size.height()),
                            20.0 + 6 * i, 14.0 + 5 * i);
    }
    QFont font(QStringLiteral("NotoSans"));
    font.setPixelSize(size.height() / 9);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect().adjusted(20, 0, -20, -40), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap,
                     QStringLiteral("COVER %1").arg(seed));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

constexpr QSize capsulePixels(600, 900);
constexpr QSize headerPixels(460, 215);
// Every seventh game has only a header; every ninth has a cover file that is missing.
bool onlyHeader(int index)
{
    return index % 7 == 4;
}
bool coverMissing(int index)
{
    return index % 9 == 5;
}

// What the painter was given, and the picture it made.
struct CollageSeen {
    std::optional<CollageInputs> inputs;
};
CollageSeen* collageSeen = nullptr;

// The drawn size of every tile, from the collage's own layout, and the device pixels
// that cover it.
QSizeF drawnTileSize(ShowcaseSize size, int count)
{
    return placeCollage(size, platinumCountText(count).toUpper(), count).tiles.first().size();
}

QSize tileDevicePixels(QSizeF tile)
{
    return QSize(int(std::ceil(tile.width())), int(std::ceil(tile.height())));
}

int channelGap(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The page over cover files, with the app's own store-item-to-image path (file URLs,
// the image cache, decoding in a worker) and its own painter, recorded on the way.
class ShowcaseCoverSizeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadAssetFonts(); }

    void SetUp() override { collageSeen = &m_seen; }
    void TearDown() override
    {
        for (ShowcaseResultDialog* dialog : test::shownShowcaseResults())
            delete dialog;
        page.reset();
        container.reset();
        collageSeen = nullptr;
    }

    QString coverPath(int index) const
    {
        return m_files.filePath(QStringLiteral("%1_%2.jpg").arg(index).arg(onlyHeader(index) ? "header" : "library_600x900"));
    }

    QSize naturalOf(int index) const { return onlyHeader(index) ? headerPixels : capsulePixels; }

    void writeCovers(int count)
    {
        for (int i = 0; i < count; ++i) {
            if (coverMissing(i))
                continue;
            QFile file(coverPath(i));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(sizedCoverJpeg(i, naturalOf(i)));
        }
    }

    void makePage(int count)
    {
        writeCovers(count);
        const QList<OwnedGame> games = test::numberedGames(count, 100, QStringLiteral("Game"));
        const auto storeItemOf = [this](int appId) {
            const int index = appId - 100;
            StoreItem item;
            item.appId = appId;
            const QString url = QUrl::fromLocalFile(coverPath(index)).toString();
            if (onlyHeader(index))
                item.headerUrl = url;
            else
                item.capsuleUrl = url;
            return item;
        };
        Overrides holders = test::showcasePageHolders(games, storeItemOf, m_files.filePath(QStringLiteral("image_cache")));
        holders.add(collageRendererProvider, ValueProvider<CollageRenderer>([](Ref) -> CollageRenderer {
            return [](CollageInputs inputs) {
                collageSeen->inputs = inputs;
                return renderShowcaseCollage(std::move(inputs));
            };
        }));
        container = std::make_unique<Container>(std::move(holders));
        page = std::make_unique<ShowcasePage>(*container);
        page->resize(900, 800);
        page->show();
        ASSERT_TRUE(test::spinUntil([&] { return page->games().size() == count; }));
    }

    // Makes the collage at `size` through the page's button; the PNG it shows.
    QImage makeShowcase(ShowcaseSize size)
    {
        page->selectSize(size);
        QTest::mouseClick(page->createButton()->button(), Qt::LeftButton);
        if (!test::spinUntil([] { return !test::shownShowcaseResults().isEmpty(); }, 60000))
            return {};
        ShowcaseResultDialog* dialog = test::shownShowcaseResults().first();
        const QImage picture = QImage::fromData(dialog->pngBytes(), "PNG");
        dialog->closeButton()->click();
        test::spinUntil([] { return test::shownShowcaseResults().isEmpty(); });
        return picture;
    }

    CollageSeen m_seen;
    QTemporaryDir m_files;
    std::unique_ptr<Container> container;
    std::unique_ptr<ShowcasePage> page;
};

} // namespace

// Each cover is decoded to cover twice its tile's device pixels each way, never more
// than the file's own size: the reduction as it is drawn keeps it as sharp as the
// full-size cover was, at a few times the tile's pixels.
TEST_F(ShowcaseCoverSizeTest, EachCoverIsHeldAtTwiceTheDevicePixelsOfItsTile)
{
    struct Case {
        ShowcaseSize size;
        int count;
    };
    const Case cases[] = {
        {ShowcaseSize::fhd, 6},
        {ShowcaseSize::qhd, 6},
        {ShowcaseSize::uhd, 6},
        {ShowcaseSize::fhd, 40},
        {ShowcaseSize::uhd, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << showcaseSizeLabel(c.size).toStdString() << ", " << c.count << " games");
        TearDown();
        SetUp();
        makePage(c.count);
        ASSERT_FALSE(makeShowcase(c.size).isNull());
        ASSERT_TRUE(m_seen.inputs.has_value());
        ASSERT_EQ(m_seen.inputs->tiles.size(), c.count);
        const QSizeF drawn = drawnTileSize(c.size, c.count);
        const QSize pixels = tileDevicePixels(drawn);
        for (int i = 0; i < c.count; ++i) {
            SCOPED_TRACE(i);
            const std::optional<QImage>& image = m_seen.inputs->tiles[i].image;
            ASSERT_EQ(image.has_value(), !coverMissing(i));
            if (!image)
                continue;
            const QSize natural = naturalOf(i);
            const qreal scale = std::min(1.0, std::max(2.0 * pixels.width() / natural.width(),
                                                       2.0 * pixels.height() / natural.height()));
            EXPECT_NEAR(image->width(), natural.width() * scale, 1);
            EXPECT_NEAR(image->height(), natural.height() * scale, 1);
            if (scale < 1) {
                EXPECT_GE(image->width(), 2 * drawn.width());
                EXPECT_GE(image->height(), 2 * drawn.height());
            }
        }
    }
}

// The covers held small make the same picture as covers held at their full size: the
// page's PNG against the same collage painted in-test with every cover decoded whole.
// Outside the tiles nothing may differ; inside, the covers reduced before they are drawn
// put hard edges (outlines, lettering) a little differently.
TEST_F(ShowcaseCoverSizeTest, PictureMatchesTheOnePaintedFromFullSizeCovers)
{
    makePage(6);
    for (const ShowcaseSize size : {ShowcaseSize::fhd, ShowcaseSize::uhd}) {
        SCOPED_TRACE(showcaseSizeLabel(size).toStdString());
        m_seen.inputs.reset();
        const QImage made = makeShowcase(size);
        ASSERT_FALSE(made.isNull());
        ASSERT_TRUE(m_seen.inputs.has_value());
        CollageInputs whole = *m_seen.inputs;
        for (int i = 0; i < whole.tiles.size(); ++i) {
            if (whole.tiles[i].image)
                whole.tiles[i].image = QImage(coverPath(i));
        }
        const QImage reference = QImage::fromData(
            rasterisePicturePng([&whole](QPainter& painter) { paintShowcaseCollage(painter, whole); },
                                showcasePixelSize(size), {}),
            "PNG");
        ASSERT_EQ(made.size(), reference.size());
        const QImage ours = made.convertToFormat(QImage::Format_RGB32);
        const QImage theirs = reference.convertToFormat(QImage::Format_RGB32);
        const QList<QRectF> tiles = placeCollage(size, whole.subtitle, int(whole.tiles.size())).tiles;
        int worstOutside = 0;
        qint64 tileSum = 0;
        qint64 tilePixels = 0;
        qint64 tileFar = 0; // more than 32 levels apart
        for (int y = 0; y < ours.height(); ++y) {
            for (int x = 0; x < ours.width(); ++x) {
                const bool inTile = std::any_of(tiles.begin(), tiles.end(), [&](const QRectF& tile) {
                    return tile.adjusted(-1, -1, 1, 1).contains(x + 0.5, y + 0.5);
                });
                const int gap = channelGap(ours.pixel(x, y), theirs.pixel(x, y));
                if (!inTile) {
                    worstOutside = std::max(worstOutside, gap);
                    continue;
                }
                tileSum += gap;
                tileFar += gap > 32 ? 1 : 0;
                ++tilePixels;
            }
        }
        EXPECT_EQ(worstOutside, 0);
        // Measured at FHD: a mean of 0.45 levels, 0.03 % of the pixels more than 32 apart
        // (at UHD the six covers are held whole). Covers held at exactly their tile's
        // pixels, drawn softer, come to 1.5 and 1 %.
        EXPECT_LE(double(tileSum) / double(tilePixels), 1.0);
        EXPECT_LE(double(tileFar) / double(tilePixels), 0.002);
    }
}
