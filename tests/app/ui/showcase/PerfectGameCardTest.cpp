/*
 * Tests the perfect-game card: the text of its stats rows and rarest-percent labels, which
 * achievements are chosen as rarest, where the painted card puts its cover box and icon row, how a
 * blurred hero shows behind it, and that the PNG is 1920 × 1080 and painted on another thread.
 * Pure functions are checked against tables. Painting is checked by sampling pixels of a card
 * drawn by `paint`, with the card's geometry recomputed in the test from the same fractions of
 * 1080 and the 96-pixel margin.
 */
#include "app/ui/showcase/PerfectGameCard.h"
#include "engine/canvas/AssetFonts.h"
#include "engine/canvas/Paragraph.h"
#include "tests/support/Await.h"

#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

using namespace kestrovin;
using kestrovin::test::await;

namespace {

class PerfectGameCardTest : public ::testing::Test {
protected:
    // Loaded once for the suite, because `layoutParagraph` and the painted text measure with these
    // fonts, and the icon row's position depends on the heading's laid-out height.
    static void SetUpTestSuite() { loadAssetFonts(); }
};

// Compares red, green and blue only, ignoring alpha, each within `slack` levels, because
// antialiasing and smooth scaling move edge and scaled pixels by a few levels; (250, 5, 5) is near
// Qt::red at the default 8.
bool cardNear(QColor a, QColor b, int slack = 8)
{
    return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack
        && std::abs(a.blue() - b.blue()) <= slack;
}

AchievementRow cardRow(const QString& name, std::optional<double> percent)
{
    AchievementRow r;
    r.apiName = name;
    r.displayName = name;
    r.globalPercent = percent;
    r.unlocked = true;
    return r;
}

QImage cardImage(const QColor& color, QSize size = {64, 64})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

const QColor cardBackground(16, 16, 24);
const QColor cardPlaceholder(60, 70, 200);

CardInputs cardInputs()
{
    CardInputs in;
    in.accent = QColor(80, 220, 120);
    in.background = cardBackground;
    in.name = QStringLiteral("Lantern Vale");
    in.mutedText = QColor(150, 150, 160);
    in.glow = QColor(0, 0, 0, 160);
    in.placeholder = cardPlaceholder;
    in.text = QColor(240, 240, 240);
    return in;
}

// Paints onto a transparent premultiplied image of the card's full size with antialiasing and
// smooth scaling; the pixel tests below sample this image.
QImage paint(const CardInputs& in)
{
    QImage image(perfectGameCardSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    paintPerfectGameCardOn(painter, in);
    return image;
}

} // namespace

TEST_F(PerfectGameCardTest, StatsTable)
{
    struct Case {
        int unlocked;
        int total;
        std::optional<qint64> minutes;
        QList<CardStat> expected;
    };
    // COMPLETE drops the fraction (2 / 3 gives 66%, not 67%), 0 / 0 gives 0%, and PLAYTIME appears
    // only when minutes are set: 59 stays "59 min", 60 becomes "1 h" and 150 becomes "2 h".
    const QList<Case> cases{
        {57, 57, std::nullopt, {{"ACHIEVEMENTS", "57 / 57"}, {"COMPLETE", "100%"}}},
        {0, 0, std::nullopt, {{"ACHIEVEMENTS", "0 / 0"}, {"COMPLETE", "0%"}}},
        {2, 3, 59, {{"ACHIEVEMENTS", "2 / 3"}, {"COMPLETE", "66%"}, {"PLAYTIME", "59 min"}}},
        {1, 1, 60, {{"ACHIEVEMENTS", "1 / 1"}, {"COMPLETE", "100%"}, {"PLAYTIME", "1 h"}}},
        {1, 1, 150, {{"ACHIEVEMENTS", "1 / 1"}, {"COMPLETE", "100%"}, {"PLAYTIME", "2 h"}}},
    };
    for (const Case& c : cases) {
        PerfectGameCardData data;
        data.unlocked = c.unlocked;
        data.total = c.total;
        data.playtimeMinutes = c.minutes;
        EXPECT_EQ(buildCardStats(data), c.expected) << c.unlocked << "/" << c.total;
    }
}

TEST_F(PerfectGameCardTest, RarestPercentTexts)
{
    // From 10% up the text is a whole percent (12.34 → 12%, 10.5 → 11%); below 10 it has one
    // decimal (3.14159 → 3.1%), so 9.96 becomes "10.0%"; a missing percent gives an empty text.
    const QList<std::pair<std::optional<double>, QString>> cases{
        {12.34, "12%"}, {10.5, "11%"}, {9.96, "10.0%"}, {3.14159, "3.1%"}, {std::nullopt, ""},
    };
    for (const auto& [percent, text] : cases)
        EXPECT_EQ(rarestPercentText(percent), text);
}

TEST_F(PerfectGameCardTest, RarestSelectionCountsMissingAs999AndKeepsFive)
{
    // With a missing percent counted as 999, sorting from rarest gives f, c, d, a, g, e, b; only
    // the first five are kept, so "e" at 998 and "b" are dropped.
    const QList<AchievementRow> rows{cardRow("a", 50), cardRow("b", std::nullopt), cardRow("c", 1.5), cardRow("d", 20),
                                     cardRow("e", 998), cardRow("f", 0.5), cardRow("g", 70)};
    QStringList names;
    for (const AchievementRow& r : selectRarestRows(rows))
        names << r.displayName;
    EXPECT_EQ(names, (QStringList{"f", "c", "d", "a", "g"}));
    // A missing percent counts as exactly 999, so it sorts ahead of 999.5.
    EXPECT_EQ(selectRarestRows({cardRow("x", std::nullopt), cardRow("y", 999.5)}).first().displayName, "x");
}

TEST_F(PerfectGameCardTest, PaintedCardShowsCoverBoxNameAndThreeIconsFromTheLeft)
{
    CardInputs in = cardInputs();
    in.stats = {{"ACHIEVEMENTS", "3 / 3"}, {"COMPLETE", "100%"}};
    in.rarest = {{cardImage(Qt::red), "One", 1.0}, {cardImage(Qt::red), "Two", 12.0}, {std::nullopt, "Three", std::nullopt}};
    const QImage image = paint(in);

    // The cover box without a cover: the placeholder, the name across its middle.
    const QRectF box(96, 96, 0.52 * 1080 * 2 / 3, 0.52 * 1080);
    // Sampled 30 pixels below the top edge at the centre, above the name, where only the
    // placeholder fill shows.
    EXPECT_TRUE(cardNear(image.pixelColor(QPointF(box.center().x(), box.top() + 30).toPoint()), cardPlaceholder));

    // The icon row: five columns from the left margin; the first three are used.
    ParagraphStyle heading;
    heading.family = QStringLiteral("NotoSansMono");
    heading.pixelSize = 0.024 * 1080;
    heading.letterSpacing = 0.005 * 1080;
    heading.alignment = Qt::AlignLeft;
    heading.maxLines = 1;
    const qreal headingTop = box.bottom() + 0.04 * 1080;
    const qreal top = headingTop + layoutParagraph(QStringLiteral("RAREST ACHIEVEMENTS"), 1920 - 192, heading).height()
        + 0.022 * 1080;
    // Five equal columns across 1920 − 2 × 96 = 1728 pixels, each 345.6 wide; the icon side is
    // min(189, 214.3) = 189, and `iconY` is its centre.
    const qreal cw = (1920 - 192) / 5.0;
    const qreal s = std::min(0.175 * 1080, 0.62 * cw);
    const qreal iconY = top + s / 2;
    EXPECT_TRUE(cardNear(image.pixelColor(QPointF(96 + cw / 2, iconY).toPoint()), Qt::red));
    EXPECT_TRUE(cardNear(image.pixelColor(QPointF(96 + 1.5 * cw, iconY).toPoint()), Qt::red));
    // The third rarest has no image, so its icon is the placeholder; columns four and five are
    // empty and show the background.
    EXPECT_TRUE(cardNear(image.pixelColor(QPointF(96 + 2.5 * cw, iconY).toPoint()), cardPlaceholder));
    EXPECT_TRUE(cardNear(image.pixelColor(QPointF(96 + 3.5 * cw, iconY).toPoint()), cardBackground));
    EXPECT_TRUE(cardNear(image.pixelColor(QPointF(96 + 4.5 * cw, iconY).toPoint()), cardBackground));
}

TEST_F(PerfectGameCardTest, BlurredHeroLeavesAGreySeam)
{
    QImage hero(1920, 1080, QImage::Format_ARGB32);
    hero.fill(Qt::black);
    // A hard black-to-white edge at x = 960, so after blurring the seam sample falls between the
    // dark and light sides.
    QPainter(&hero).fillRect(QRect(960, 0, 960, 1080), Qt::white);
    CardInputs in = cardInputs();
    in.background = Qt::black;
    in.hero = hero;
    const QImage image = paint(in);
    // Above the text, in the middle height the veil is lighter: sample just below the top.
    const QColor left = image.pixelColor(900, 20);
    const QColor seam = image.pixelColor(960, 20);
    const QColor right = image.pixelColor(1020, 20);
    // Each step must rise by more than 20 levels: the left stays black, the seam is lifted by the
    // blur, and the right is brighter still.
    EXPECT_LT(left.red(), 10);
    EXPECT_GT(right.red(), seam.red() + 20);
    EXPECT_GT(seam.red(), left.red() + 20);
}

TEST_F(PerfectGameCardTest, CardPngIs1920By1080AndPaintedOffTheUiThread)
{
    // The card task runs to completion, and the decoded PNG must have the full card size.
    const QByteArray png = await(paintPerfectGameCard(cardInputs()));
    EXPECT_EQ(QImage::fromData(png, "PNG").size(), QSize(1920, 1080));
    QThread* paintedOn = nullptr;
    // The paint callback records the thread it runs on; it must not be the test's own thread.
    const QByteArray again = await(encodePicturePng([&](QPainter&) { paintedOn = QThread::currentThread(); },
                                                    QSize(8, 8)));
    EXPECT_FALSE(again.isEmpty());
    EXPECT_NE(paintedOn, QThread::currentThread());
}
