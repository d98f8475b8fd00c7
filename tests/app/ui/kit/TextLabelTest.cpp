#include "app/ui/kit/AppFonts.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TextLabel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kestrovin {
namespace {

// The first and last rows of a dark image that hold light ink, or -1 when none do.
std::pair<int, int> inkedRows(const QImage& image)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 100) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

TEST(TextLabelTest, EveryRolePaintsItsAscendersAndDescendersInsideTheLabel)
{
    registerAppFonts();
    // Accents above the capitals and the descenders of g, j, p, q and y.
    const QString line = QStringLiteral("Ål gjpqy Éj");
    struct Mode {
        const char* name;
        bool wrap;
        int maxLines;
        int lines;
    } modes[] = {
        {"one line", false, 0, 1},
        {"wrapped", true, 0, 2},
        {"two lines at most", true, 2, 2},
    };
    const TypeRole roles[] = {TypeRole::pageHeading, TypeRole::dialogTitle, TypeRole::rowTitle, TypeRole::body,
                              TypeRole::small, TypeRole::caption, TypeRole::label};
    for (const TypeRole role : roles) {
        for (const Mode& mode : modes) {
            SCOPED_TRACE(std::string(mode.name) + " / role " + std::to_string(int(role)));
            QWidget root;
            AppTheme theme;
            theme.attachTo(&root);
            root.setAutoFillBackground(true);
            root.setPalette(theme.data().widgetPalette);
            root.resize(900, 300);
            const QString text = mode.lines == 1 ? line : line + QLatin1Char('\n') + line;
            auto* label = new TextLabel(text, role, &AppPalette::textPrimary, &root);
            label->setWordWrap(mode.wrap);
            label->setMaxLines(mode.maxLines);
            label->move(20, 40);
            const int width = 860;
            label->resize(width, mode.wrap ? label->heightForWidth(width) : label->sizeHint().height());
            root.show();
            QCoreApplication::processEvents();
            ASSERT_EQ(label->shownLines().size(), mode.lines);

            // The ink the glyphs need: one line's tight box, the lines a line height apart.
            const QRectF glyphs = QFontMetricsF(label->textFont()).tightBoundingRect(label->shownLines().first());
            const qreal needed = glyphs.height() + (mode.lines - 1) * typeLineHeight(role);

            const QImage image = label->grab().toImage();
            const auto [first, last] = inkedRows(image);
            ASSERT_GE(first, 0);
            EXPECT_GT(first, 0) << "the ink touches the label's top edge";
            EXPECT_LT(last, image.height() - 1) << "the ink touches the label's bottom edge";
            // Faint anti-aliased edges fall under the threshold and baselines sit on whole
            // pixels, so a whole run of ink may show a few rows short of the exact figure.
            EXPECT_GE(last - first + 1, needed - 3) << "painted rows " << first << " to " << last << " of " << needed
                                                    << " in a label " << image.height() << " high";
        }
    }
}

} // namespace
} // namespace kestrovin
