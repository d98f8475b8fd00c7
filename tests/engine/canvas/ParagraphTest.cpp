/*
 * Checks paragraph layout and painting. Text wraps to a width, and the last allowed line is cut to
 * fit with an ellipsis. Cases cover letter spacing, alignment of each line by its own width, and
 * line stacking at a fractional pixel size. Painting must stay in the paragraph's colour inside
 * its box, and a worker thread must give the same lines and pixels. style() builds a light 16 px
 * style that varies only its line limit, spacing and alignment.
 */
#include "engine/canvas/Paragraph.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

using namespace kestrovin;

namespace {

const QString longText = QStringLiteral(
    "The lantern keeper walked the length of the valley twice before the bells rang out over the frozen river");
const QChar ellipsisChar(0x2026);

// Other fields keep ParagraphStyle's defaults, so each case differs only in what it passes.
ParagraphStyle style(int maxLines, qreal letterSpacing = 0, Qt::Alignment alignment = Qt::AlignLeft)
{
    ParagraphStyle s;
    s.pixelSize = 16;
    s.weight = 300;
    s.maxLines = maxLines;
    s.letterSpacing = letterSpacing;
    s.alignment = alignment;
    return s;
}

} // namespace

TEST(LayoutParagraph, CutsTheLastAllowedLineToFitWithItsEllipsis)
{
    struct Case {
        const char* name;
        QString text;
        qreal width;
        int maxLines;
        qreal spacing;
        int expectedLines;
        bool cut;
    };
    // A maxLines of 0 means no limit; an expectedLines of -1 then only requires more than four
    // lines.
    const Case cases[] = {
        {"fits on one line", QStringLiteral("Lantern Vale"), 400, 2, 0, 1, false},
        {"fits on two lines", QStringLiteral("Lantern Vale of the northern hills"), 170, 2, 0, 2, false},
        {"one line allowed", longText, 160, 1, 0, 1, true},
        {"two lines allowed", longText, 160, 2, 0, 2, true},
        {"four lines allowed", longText, 160, 4, 0, 4, true},
        {"wide spacing", longText, 160, 2, 2.6, 2, true},
        {"tight spacing", longText, 160, 2, -0.68, 2, true},
        {"one long word", QStringLiteral("Supercalifragilisticexpialidocious"), 60, 1, 0, 1, true},
        {"no limit", longText, 160, 0, 0, -1, false},
    };
    for (const Case& c : cases) {
        const Paragraph paragraph = layoutParagraph(c.text, c.width, style(c.maxLines, c.spacing));
        const auto& lines = paragraph.lines();
        if (c.expectedLines > 0)
            EXPECT_EQ(lines.size(), c.expectedLines) << c.name;
        else
            EXPECT_GT(lines.size(), 4) << c.name;
        EXPECT_EQ(paragraph.didExceedMaxLines(), c.cut) << c.name;
        // The last line ends with the ellipsis exactly when the paragraph was cut.
        EXPECT_EQ(lines.back().text.endsWith(ellipsisChar), c.cut) << c.name;
        QString joined;
        for (const ParagraphLine& line : lines) {
            // Every line fits the width, with a hundredth of a pixel for rounding.
            EXPECT_LE(line.width, c.width + 0.01) << c.name << ": " << line.text.toStdString();
            // No line other than the last may carry the ellipsis.
            EXPECT_FALSE(line.text.contains(ellipsisChar) && &line != &lines.back()) << c.name;
            joined += line.text;
        }
        if (!c.cut) {
            // Without a cut the lines hold all the text; spaces are removed before comparing
            // because line breaks may drop them.
            EXPECT_EQ(QString(joined).remove(QLatin1Char(' ')), QString(c.text).remove(QLatin1Char(' '))) << c.name;
        }
        // The cut line is measured in the paragraph's own font, spacing included.
        QFont measured = paragraph.font();
        EXPECT_NEAR(measured.letterSpacing(), c.spacing, 1.0 / 64) << c.name; // kept in 1/64 px
        // The cut line's measured advance stays within the width, allowing one pixel.
        EXPECT_LE(QFontMetricsF(measured).horizontalAdvance(lines.back().text), c.width + 1) << c.name;
    }
}

TEST(LayoutParagraph, WiderLetterSpacingKeepsLessOfTheText)
{
    const Paragraph tight = layoutParagraph(longText, 200, style(1, 0));
    const Paragraph wide = layoutParagraph(longText, 200, style(1, 3));
    ASSERT_TRUE(tight.didExceedMaxLines());
    ASSERT_TRUE(wide.didExceedMaxLines());
    // Wider spacing keeps fewer characters on the one allowed line.
    EXPECT_LT(wide.lines()[0].text.size(), tight.lines()[0].text.size());
    // Without its ellipsis and surrounding spaces, the wide line is a prefix of the tight one, so
    // both keep the text from its start.
    EXPECT_TRUE(tight.lines()[0].text.startsWith(wide.lines()[0].text.chopped(1).trimmed()));
}

TEST(LayoutParagraph, NeverCutsInsideACharacterOutsideTheBasicPlane)
{
    QString faces;
    // Forty copies of one character outside the basic plane, each stored as two UTF-16 units.
    for (int i = 0; i < 40; ++i)
        faces += QString::fromUcs4(U"\U0001F600");
    // Several widths make the cut fall at different points in the run of pairs.
    for (const qreal width : {30.0, 47.0, 61.0, 90.0}) {
        const Paragraph paragraph = layoutParagraph(faces, width, style(1));
        const QString text = paragraph.lines()[0].text;
        ASSERT_TRUE(text.endsWith(ellipsisChar)) << width;
        const QString kept = text.chopped(1);
        // An even length made only of high-then-low pairs shows no pair was split by the cut.
        EXPECT_EQ(kept.size() % 2, 0) << width;
        for (qsizetype i = 0; i < kept.size(); i += 2) {
            EXPECT_TRUE(kept.at(i).isHighSurrogate()) << width;
            EXPECT_TRUE(kept.at(i + 1).isLowSurrogate()) << width;
        }
    }
}

TEST(LayoutParagraph, AlignsEachLineByItsOwnWidth)
{
    const QString text = QStringLiteral("Perfect");
    const qreal width = 300;
    // The text's advance in the paragraph's own font serves as the reference width.
    const qreal advance = QFontMetricsF(paragraphFont(style(1))).horizontalAdvance(text);
    struct Case {
        Qt::Alignment alignment;
        qreal shareOfFreeSpace;
    };
    for (const Case c : {Case{Qt::AlignLeft, 0}, Case{Qt::AlignHCenter, 0.5}, Case{Qt::AlignRight, 1}}) {
        const Paragraph paragraph = layoutParagraph(text, width, style(1, 0, c.alignment));
        ASSERT_EQ(paragraph.lines().size(), 1);
        const ParagraphLine& line = paragraph.lines()[0];
        // The glyphs' width is their advance plus at most the last glyph's overhang.
        EXPECT_GE(line.width, advance - 0.01);
        EXPECT_LE(line.width, advance + 1.5);
        // The left offset is the alignment's share of the free space, for centring 0.5 * (300 -
        // line width).
        EXPECT_DOUBLE_EQ(line.left, c.shareOfFreeSpace * (width - line.width));
    }
}

TEST(LayoutParagraph, StacksLinesAtTheLineHeightInTheGivenFont)
{
    ParagraphStyle s = style(3);
    s.pixelSize = 13.5;
    s.lineHeight = 1.5;
    const Paragraph paragraph = layoutParagraph(longText, 160, s);
    ASSERT_EQ(paragraph.lines().size(), 3);
    // Three lines of 13.5 * 1.5 = 20.25 each give 60.75.
    EXPECT_DOUBLE_EQ(paragraph.height(), 3 * 13.5 * 1.5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(paragraph.lines()[i].box.top(), i * 13.5 * 1.5);
        EXPECT_GT(paragraph.lines()[i].baseline, paragraph.lines()[i].box.top());
        EXPECT_LT(paragraph.lines()[i].baseline, paragraph.lines()[i].box.bottom());
    }
    // Weight 300 maps to QFont::Light.
    EXPECT_EQ(paragraph.font().weight(), QFont::Light);
    // A fractional size is kept, not rounded to whole pixels.
    ParagraphStyle twice = s;
    twice.pixelSize = 27;
    // The ascent at 13.5 px is about half that at 27 px, so the size scales with pixelSize.
    EXPECT_NEAR(QFontMetricsF(paragraph.font()).ascent() / QFontMetricsF(paragraphFont(twice)).ascent(), 0.5, 0.02);
}

TEST(LayoutParagraph, PaintsInItsColourInsideItsBox)
{
    ParagraphStyle s = style(1);
    s.pixelSize = 24;
    s.color = QColor(255, 0, 0);
    // Capital Ms give solid strokes, so many pixels come out pure red.
    const Paragraph paragraph = layoutParagraph(QStringLiteral("MMMM"), 200, s);
    QImage canvas(220, 60, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        paragraph.paint(painter, QPointF(10, 10));
    }
    int red = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const QColor c = canvas.pixelColor(x, y);
            // Only exactly red pixels are counted; antialiased edges blend with white and are
            // ignored.
            if (c == QColor(255, 0, 0)) {
                ++red;
                EXPECT_GE(x, 10);
                // Each pure red pixel lies within the first line's width and the paragraph's
                // height, offset by the paint origin at 10, 10.
                EXPECT_LE(x, 10 + paragraph.lines()[0].width + 1);
                EXPECT_GE(y, 10);
                EXPECT_LE(y, 10 + paragraph.height());
            }
        }
    }
    // More than 50 pure red pixels show the text was actually painted.
    EXPECT_GT(red, 50);
}

TEST(LayoutParagraph, LaysOutAndPaintsTheSameOnAWorkerThread)
{
    // Everything is built inside the lambda, so the two runs share no paragraph, painter or image.
    const auto render = [] {
        ParagraphStyle s = style(2, 1.5);
        s.pixelSize = 20;
        s.color = QColor(255, 0, 0);
        const Paragraph paragraph = layoutParagraph(longText, 180, s);
        QImage canvas(200, 80, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        paragraph.paint(painter, QPointF(10, 10));
        painter.end();
        return std::make_pair(paragraph.lines().back().text, canvas);
    };
    const auto here = render();
    QFuture<std::pair<QString, QImage>> there = QtConcurrent::run(render);
    const auto inWorker = there.result();
    EXPECT_EQ(inWorker.first, here.first);
    EXPECT_TRUE(inWorker.first.endsWith(ellipsisChar));
    // The worker's last line and image must match the main thread's exactly.
    EXPECT_EQ(inWorker.second, here.second);
}
