/*
 * Checks the showcase collage: grid choice, tile rectangles, placement at two output sizes,
 * painted pixels, ellipsis on long placeholder names, PNG rendering and its failure when encoding
 * yields nothing. Fonts load once for the whole suite so layout and painting have them. Pixel
 * checks go through near, which allows a slack of 6 per colour channel for antialiasing and smooth
 * scaling. inputsWith fills every colour and text field so each test varies only the tiles and the
 * size.
 */
#include "app/ui/showcase/CollageLayout.h"
#include "app/ui/showcase/ShowcaseCollage.h"
#include "app/ui/showcase/ShowcaseSizes.h"
#include "engine/canvas/AssetFonts.h"
#include "engine/canvas/Paragraph.h"
#include "tests/support/Await.h"

#include <QPainter>


#include <gtest/gtest.h>

using namespace kestrovin;
using kestrovin::test::await;

namespace {

class CollageTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test.
    static void SetUpTestSuite() { loadAssetFonts(); }
};

// 60 by 90 is the same 2:3 shape the one-tile test expects of a tile.
QImage solid(const QColor& color)
{
    QImage image(60, 90, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Compares red, green and blue only; alpha is ignored.
bool near(QColor a, QColor b, int slack = 6)
{
    return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack
        && std::abs(a.blue() - b.blue()) <= slack;
}

const QColor background(20, 22, 30);
const QColor divider(200, 40, 40);
const QColor placeholder(40, 90, 160);
const QColor placeholderText(250, 250, 250);

CollageInputs inputsWith(QList<ShowcaseTile> tiles, ShowcaseSize size = ShowcaseSize::fhd)
{
    CollageInputs inputs;
    inputs.background = background;
    inputs.subtitle = QStringLiteral("3 PLATINUM GAMES");
    inputs.subtitleColor = QColor(80, 200, 120);
    inputs.dividerColor = divider;
    inputs.size = size;
    inputs.placeholderColor = placeholder;
    inputs.placeholderTextColor = placeholderText;
    inputs.tiles = std::move(tiles);
    inputs.titleColor = Qt::white;
    return inputs;
}

QImage painted(const CollageInputs& inputs)
{
    QImage image(showcasePixelSize(inputs.size), QImage::Format_ARGB32_Premultiplied);
    // Starts transparent, so the background found later in the margin must come from the collage
    // painting itself.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    paintShowcaseCollage(painter, inputs);
    return image;
}

} // namespace

TEST_F(CollageTest, GridChoiceCoversTheEdgeCases)
{
    EXPECT_EQ(chooseCollageGrid(1, 1804.8, 800), (CollageGrid{1, 1}));
    // 5 and 6 columns give the same tile width; the tie keeps 5.
    EXPECT_EQ(chooseCollageGrid(10, 1804.8, 800), (CollageGrid{5, 2}));
    EXPECT_EQ(chooseCollageGrid(7, 600, 1000), (CollageGrid{3, 3}));
}

TEST_F(CollageTest, TilesOfOneGameAndOfAnIncompleteLastRow)
{
    const QSizeF canvas(1920, 1080);
    const qreal gridTop = 200;
    // The height left below the grid top less a margin of 0.03 of the width: 1080 - 200 - 57.6 =
    // 822.4.
    const qreal available = 1080 - gridTop - 0.03 * 1920;
    const QList<QRectF> one = collageTileRects(1, canvas, gridTop);
    ASSERT_EQ(one.size(), 1);
    // The height is the limit: the tile is as tall as the cell less the gap.
    EXPECT_NEAR(one[0].height(), available - 0.011 * 1920, 1e-6);
    // With a gap of 0.011 * 1920 = 21.12 the height is 801.28, so the expected width is about
    // 534.19, centred at 960.
    EXPECT_NEAR(one[0].width(), one[0].height() * 2 / 3, 1e-6);
    EXPECT_NEAR(one[0].center().x(), 960, 1e-6);

    // Seven tiles in a tall narrow area: three columns, the seventh in the middle column.
    const qreal width = 600 / 0.94;
    // The width makes 0.94 of it exactly 600, and the height makes the area left by the formula
    // above exactly 1000.
    const QList<QRectF> seven = collageTileRects(7, QSizeF(width, 100 + 1000 + 0.03 * width), 100);
    ASSERT_EQ(seven.size(), 7);
    // The seventh tile is expected under the fifth, the middle of the second row, and below the
    // fourth.
    EXPECT_NEAR(seven[6].center().x(), seven[4].center().x(), 1e-6);
    EXPECT_NEAR(seven[6].center().x(), width / 2, 1e-6);
    EXPECT_GT(seven[6].top(), seven[3].bottom());
}

TEST_F(CollageTest, UhdIsTheFhdPictureScaledTwice)
{
    const CollagePlacement fhd = placeCollage(ShowcaseSize::fhd, QStringLiteral("12 PLATINUM GAMES"), 12);
    const CollagePlacement uhd = placeCollage(ShowcaseSize::uhd, QStringLiteral("12 PLATINUM GAMES"), 12);
    ASSERT_EQ(fhd.tiles.size(), uhd.tiles.size());
    for (qsizetype i = 0; i < fhd.tiles.size(); ++i) {
        // Two pixels of slack allow for rounding at each size.
        EXPECT_NEAR(uhd.tiles[i].left(), 2 * fhd.tiles[i].left(), 2.0);
        EXPECT_NEAR(uhd.tiles[i].top(), 2 * fhd.tiles[i].top(), 2.0);
        EXPECT_NEAR(uhd.tiles[i].width(), 2 * fhd.tiles[i].width(), 2.0);
    }
    EXPECT_NEAR(uhd.divider.top(), 2 * fhd.divider.top(), 2.0);
}

TEST_F(CollageTest, PaintsTilesPlaceholdersMarginAndDivider)
{
    const QList<ShowcaseTile> tiles{
        {solid(QColor(250, 200, 0)), QStringLiteral("Sunny")},
        {std::nullopt, QStringLiteral("Lantern Vale")},
        {solid(QColor(0, 200, 250)), QStringLiteral("Sky")},
    };
    const CollageInputs inputs = inputsWith(tiles);
    const QImage image = painted(inputs);
    const CollagePlacement placement = placeCollage(ShowcaseSize::fhd, inputs.subtitle, 3);
    ASSERT_EQ(placement.tiles.size(), 3);

    const QRectF first = placement.tiles[0];
    EXPECT_TRUE(near(image.pixelColor(first.center().toPoint()), QColor(250, 200, 0)));
    EXPECT_TRUE(near(image.pixelColor(placement.tiles[2].center().toPoint()), QColor(0, 200, 250)));
    // The placeholder, near its bottom, far from its centred name.
    const QRectF second = placement.tiles[1];
    // Sampled a tenth of the height above the bottom, away from the centred name.
    EXPECT_TRUE(near(image.pixelColor(QPointF(second.center().x(), second.bottom() - 0.1 * second.height()).toPoint()),
                     placeholder));
    // The margin on the left and the divider row.
    EXPECT_TRUE(near(image.pixelColor(10, 540), background));
    // The divider is thinner than two pixels: its strongest row carries its colour.
    const QRectF line = placement.divider;
    int strongest = 0;
    // Scans from one row above to one row below the divider rectangle at x 960.
    for (int y = int(line.top()) - 1; y <= int(line.bottom()) + 1; ++y)
        strongest = std::max(strongest, image.pixelColor(960, y).red());
    EXPECT_GT(strongest, 140);
    // Just inside the tile's bounding box at its corner, the rounding leaves the background.
    EXPECT_TRUE(near(image.pixelColor(QPointF(first.left() + 1, first.top() + 1).toPoint()), background));
}

TEST_F(CollageTest, LongNameOnAPlaceholderEndsInAnEllipsis)
{
    const QString longName = QStringLiteral("The Extraordinarily Long Chronicle Of A Wandering Cartographer Who Mapped "
                                            "Every Island Of The Endless Archipelago Twice Over");
    const QSizeF tile = placeCollage(ShowcaseSize::fhd, QStringLiteral("1 PLATINUM GAME"), 1).tiles[0].size();
    ParagraphStyle style;
    style.family = QStringLiteral("NotoSansMono");
    // Sizes follow the tile width: text 0.085 of it, letter spacing 0.1 of the text size, wrap
    // width 0.84 of it.
    style.pixelSize = 0.085 * tile.width();
    style.weight = 300;
    style.letterSpacing = 0.1 * style.pixelSize;
    style.alignment = Qt::AlignLeft;
    style.maxLines = 4;
    const Paragraph paragraph = layoutParagraph(longName.toUpper(), 0.84 * tile.width(), style);
    ASSERT_EQ(paragraph.lines().size(), 4);
    EXPECT_TRUE(paragraph.didExceedMaxLines());
    // The fourth line is expected to end in U+2026, the horizontal ellipsis.
    EXPECT_TRUE(paragraph.lines().last().text.endsWith(QChar(0x2026)));
}

TEST_F(CollageTest, RenderedPngDecodesAtTheChosenSize)
{
    // One placeholder tile at the default fhd size.
    const QByteArray png = await(renderShowcaseCollage(inputsWith({{std::nullopt, QStringLiteral("Solo")}})));
    const QImage decoded = QImage::fromData(png, "PNG");
    EXPECT_EQ(decoded.size(), QSize(1920, 1080));
}

TEST_F(CollageTest, NullEncoderFails)
{
    try {
        // The encoder returns an empty QByteArray, and the render is expected to throw with this
        // exact message instead of returning empty bytes.
        await(renderShowcaseCollage(inputsWith({}), [](const QImage&) { return QByteArray(); }));
        // Reached only if await did not throw.
        FAIL() << "no failure";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "PNG encoding returned null");
    }
}
