/*
 * These widget tests cover the UI kit under the dark theme. Each test builds a Window, places one
 * control, drives it with real clicks or a synthetic hover, and then checks both its behaviour and
 * its rendered pixels against darkPalette. Pixel checks depend on the root filling itself with the
 * palette background. Clicks go to whatever widget lies at the point, so overlays and child
 * widgets are covered as a user would hit them.
 */
#include "PixelProbe.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/Callout.h"
#include "app/ui/kit/ChoiceGroup.h"
#include "app/ui/kit/DisabledWrapper.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/LabeledSettingRow.h"
#include "app/ui/kit/SettingsRow.h"
#include "app/ui/kit/SettingsSection.h"
#include "app/ui/kit/TextLabel.h"
#include "app/ui/kit/ToggleSwitch.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace kestrovin {
namespace {

using test::colorNear;
using test::pixelOf;

// A dark themed window with the background colour behind its children.
class Window {
public:
    // Filling the root from the palette puts a known background colour behind every child, so
    // pixel checks can compare against darkPalette.background.
    Window()
    {
        theme.attachTo(&root);
        root.setAutoFillBackground(true);
        root.setPalette(theme.data().widgetPalette);
        root.resize(320, 120);
    }

    // Places the widget at (10,10) with at least 200 by 40 pixels, so probes at fixed offsets land
    // inside it.
    void place(QWidget* widget)
    {
        widget->setParent(&root);
        widget->move(10, 10);
        widget->resize(widget->sizeHint().expandedTo(QSize(200, 40)));
        root.show();
        widget->show();
    }

    // Clicks where a user would: on whatever widget lies at that point of the window.
    void clickAt(QPoint pointInRoot)
    {
        // childAt returns the deepest child at that point, so a click reaches an overlay or inner
        // widget, not necessarily the widget that was placed.
        QWidget* target = root.childAt(pointInRoot);
        if (!target)
            target = &root;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&root, pointInRoot));
    }

    // Sends an enter event straight to the widget without moving the real pointer.
    void hover(QWidget* widget)
    {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(widget, &enter);
    }

    QWidget root;
    AppTheme theme{buildDarkTheme()};
};

// When disabled, the wrapper blocks clicks, shows a forbidden cursor at the point and takes focus
// away from the button, while staying enabled itself. Once re-enabled, the button takes clicks and
// focus again and paints its full accent colour.
TEST(ControlsTest, ADisabledWrapperDimsItsControlAndLetsNoClickThroughUntilEnabled)
{
    Window window;
    auto* button = new KitButton(QStringLiteral("Open"), KitButtonLook::primary);
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    auto* wrapper = new DisabledWrapper(button);
    window.place(wrapper);
    const QPoint inside = wrapper->geometry().topLeft() + QPoint(4, 4);

    wrapper->setControlDisabled(true);
    window.clickAt(inside);
    EXPECT_EQ(clicks, 0);
    // The cursor is read from the deepest widget at the point, which is what the user would see.
    EXPECT_EQ(window.root.childAt(inside)->cursor().shape(), Qt::ForbiddenCursor);
    EXPECT_TRUE(wrapper->isEnabled());
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    const QColor bg = darkPalette.background, accent = darkPalette.accent;
    // The per-channel mean of background and accent is the colour of the button drawn at half
    // opacity over the background. It is checked within 2 per channel.
    const auto half = [](int a, int b) { return (a + b) / 2; };
    EXPECT_TRUE(colorNear(pixelOf(window.root, inside.x(), inside.y()),
                          QColor(half(bg.red(), accent.red()), half(bg.green(), accent.green()),
                                 half(bg.blue(), accent.blue())),
                          2));

    wrapper->setControlDisabled(false);
    EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
    window.clickAt(inside);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(pixelOf(window.root, inside.x(), inside.y()), accent);
}

// Only a row with a tap action fills with surface on hover, shows a pointing hand and counts taps.
// Both kinds of row draw a divider on their bottom pixel row.
TEST(ControlsTest, ASettingsRowReactsToThePointerOnlyWithATapAction)
{
    struct Case {
        bool tappable;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.tappable);
        Window window;
        int taps = 0;
        // Leaving the function empty gives a row with no tap action.
        std::function<void()> onTap;
        if (c.tappable)
            onTap = [&] { ++taps; };
        auto* row = new SettingsRow(new TextLabel(QStringLiteral("Tips"), TypeRole::body, &AppPalette::textPrimary),
                                    onTap);
        window.place(row);
        window.hover(row);
        EXPECT_EQ(pixelOf(*row, 150, 2), c.tappable ? darkPalette.surface : darkPalette.background);
        EXPECT_EQ(pixelOf(*row, 150, row->height() - 1), darkPalette.divider);
        EXPECT_EQ(row->cursor().shape(), c.tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        window.clickAt(row->geometry().topLeft() + QPoint(150, 3));
        EXPECT_EQ(taps, c.tappable ? 1 : 0);
    }
}

// A click on the switch ends up on, so the value flipped exactly once. If the switch also toggled
// itself, the row's flip and its own would cancel out. A click near the row's corner flips it
// back.
TEST(ControlsTest, ALabeledRowTogglesOnATapAnywhereAndItsSwitchTakesNoInput)
{
    Window window;
    auto* toggle = new ToggleSwitch(false);
    LabeledSettingRow* row = nullptr;
    row = new LabeledSettingRow(QStringLiteral("Send crash reports"), QStringLiteral("Helps us fix what breaks."), toggle,
                                [&] { toggle->setValue(!toggle->value()); });
    window.place(row);
    row->resize(300, row->sizeHint().height());
    const QPoint onSwitch = toggle->mapTo(&window.root, toggle->rect().center());
    window.clickAt(onSwitch);
    EXPECT_TRUE(toggle->value());
    window.clickAt(row->geometry().topLeft() + QPoint(5, 5));
    EXPECT_FALSE(toggle->value());

    // Accessibility exposes the switch as a checkbox whose checked state follows its value.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    EXPECT_FALSE(accessible->state().checked);
    toggle->setValue(true);
    EXPECT_TRUE(accessible->state().checked);
    // On: the accent track with the knob at the right end.
    EXPECT_EQ(pixelOf(*toggle, 4, toggle->height() / 2), darkPalette.accent);
    // The knob near the right end shows onAccent when on. When off, that end shows the border
    // colour instead, so the knob has left it.
    EXPECT_EQ(pixelOf(*toggle, toggle->width() - 10, toggle->height() / 2), darkPalette.onAccent);
    toggle->setValue(false);
    EXPECT_EQ(pixelOf(*toggle, toggle->width() - 4, toggle->height() / 2), darkPalette.border);
}

// Text taller than one line height plus one pixel at its width must wrap. Its actual height equals
// heightForWidth, so the callout gave it every line it needs.
TEST(ControlsTest, ACalloutGivesItsWrappedTextEveryLineItNeedsBesideTheIcon)
{
    Window window;
    auto* text = new TextLabel(QStringLiteral("Partial means the library grid and the Showcase reach only the games "
                                              "installed on this PC, with approximate counts."),
                               TypeRole::body, &AppPalette::textPrimary);
    text->setWordWrap(true);
    auto* callout = new Callout(IconRole::alert, text);
    window.place(callout);
    callout->resize(260, callout->heightForWidth(260));
    // Lets pending layout requests apply before the sizes are read.
    QCoreApplication::processEvents();
    EXPECT_GT(text->heightForWidth(text->width()), int(typeLineHeight(TypeRole::body)) + 1);
    EXPECT_EQ(text->height(), text->heightForWidth(text->width()));
    // The thin warning border on the warning background.
    EXPECT_EQ(pixelOf(*callout, 0, callout->height() / 2), darkPalette.warning);
}

// A short title fits on one line without an ellipsis. The long title is cut to 2 or 1 lines with
// U+2026 at the end. A limit of 0 means no limit, giving at least 4 uncut lines.
TEST(ControlsTest, ALineLimitWrapsTheTextAndCutsTheLastLineWithAnEllipsis)
{
    const QString longName =
        QStringLiteral("The Lantern Vale Chronicles: Ashes of the Iron Tide, Definitive Edition with Every Expansion");
    struct Case {
        QString text;
        int maxLines;
        int lines;
        bool cut;
    } cases[] = {
        {QStringLiteral("Lantern Vale"), 2, 1, false},
        {longName, 2, 2, true},
        {longName, 1, 1, true},
        {longName, 0, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + std::to_string(c.maxLines));
        Window window;
        auto* label = new TextLabel(c.text, TypeRole::pageHeading, &AppPalette::textPrimary);
        label->setWordWrap(true);
        label->setMaxLines(c.maxLines);
        window.place(label);
        // The root is enlarged so the label's full height is not clipped by the window.
        window.root.resize(500, 400);
        label->resize(300, label->heightForWidth(300));
        QCoreApplication::processEvents();

        const qreal lineHeight = typeLineHeight(TypeRole::pageHeading);
        const QStringList lines = label->shownLines();
        if (c.maxLines == 0) {
            EXPECT_GE(lines.size(), c.lines);
        } else {
            EXPECT_EQ(lines.size(), c.lines);
            // A limited label is exactly as tall as its lines, rounded up to a whole pixel.
            EXPECT_EQ(label->height(), int(std::ceil(lineHeight * c.lines)));
        }
        EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.cut) << lines.last().toStdString();
        // Every shown line fits the 300-pixel width, with half a pixel of slack for fractional
        // advances.
        for (const QString& line : lines)
            EXPECT_LE(QFontMetricsF(typeFont(TypeRole::pageHeading)).horizontalAdvance(line), 300.5);
        // Each shown line leaves glyphs in its own band of the label.
        ASSERT_LT(qGray(darkPalette.background.rgb()), 80);
        const QImage image = label->grab().toImage();
        for (int i = 0; i < qMin(int(lines.size()), 2); ++i) {
            int inked = 0;
            for (int y = int(i * lineHeight); y < int((i + 1) * lineHeight) && y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    inked += qGray(image.pixel(x, y)) > 160 ? 1 : 0; // light text on the dark theme
            EXPECT_GT(inked, 20) << "line " << i;
        }
    }
}

// The title is shown upper-cased while text() keeps the string it was given. The one added row is
// the only item in the rows layout.
TEST(ControlsTest, ASettingsSectionHeadsItsRowsWithItsTitleUpperCased)
{
    Window window;
    auto* section = new SettingsSection(QStringLiteral("Steam account"));
    section->addRow(new SettingsRow(new TextLabel(QStringLiteral("Detected"), TypeRole::body, &AppPalette::textPrimary)));
    window.place(section);
    EXPECT_EQ(section->titleLabel()->shownText(), QStringLiteral("STEAM ACCOUNT"));
    EXPECT_EQ(section->titleLabel()->text(), QStringLiteral("Steam account"));
    EXPECT_EQ(section->rowsLayout()->count(), 1);
}

enum class Fruit { apple, pear, plum, fig };

// Labels all four values, including fig, which is not among the first options, so chips can be
// relabeled later.
QString fruitName(const Fruit& fruit)
{
    switch (fruit) {
    case Fruit::apple: return QStringLiteral("Apple");
    case Fruit::pear: return QStringLiteral("Pear");
    case Fruit::plum: return QStringLiteral("Plum");
    case Fruit::fig: return QStringLiteral("Fig");
    }
    return {};
}

// The starting value fig matches no option, so no chip is selected. Selecting pear fills its chip
// with accent, while an unselected chip shows the border colour at its left edge.
TEST(ControlsTest, AChoiceGroupSelectsTheChipOfItsValueAndNoneForAValueThatIsNoOption)
{
    Window window;
    std::vector<Fruit> chosen;
    auto* group = new ChoiceGroup<Fruit>({Fruit::apple, Fruit::pear, Fruit::plum}, Fruit::fig, fruitName,
                                         [&](const Fruit& fruit) { chosen.push_back(fruit); });
    window.place(group);
    // adjustSize sizes the group to its chips before they are probed and clicked.
    group->adjustSize();
    ASSERT_EQ(group->chips().size(), 3u);
    for (ChoiceChip* chip : group->chips())
        EXPECT_FALSE(chip->isSelected()) << chip->label().toStdString();

    group->setSelected(Fruit::pear);
    EXPECT_EQ(group->chips()[0]->label(), QStringLiteral("Apple"));
    EXPECT_TRUE(group->chips()[1]->isSelected());
    EXPECT_EQ(pixelOf(*group->chips()[1], 2, 2), darkPalette.accent);
    EXPECT_EQ(pixelOf(*group->chips()[0], 0, 10), darkPalette.border);

    // Tapping the selected chip still reports it.
    window.clickAt(group->chips()[1]->mapTo(&window.root, QPoint(4, 4)));
    window.clickAt(group->chips()[2]->mapTo(&window.root, QPoint(4, 4)));
    // Each click reports its chip's value, including the click on the chip that is already
    // selected.
    EXPECT_EQ(chosen, (std::vector<Fruit>{Fruit::pear, Fruit::plum}));

    // New options reuse the chips.
    ChoiceChip* first = group->chips()[0];
    // Setting new options relabels the existing chips and drops the extra one. The selection
    // follows pear to its new position.
    group->setOptions({Fruit::fig, Fruit::pear});
    ASSERT_EQ(group->chips().size(), 2u);
    EXPECT_EQ(group->chips()[0], first);
    EXPECT_EQ(first->label(), QStringLiteral("Fig"));
    EXPECT_TRUE(group->chips()[1]->isSelected());
}

} // namespace
} // namespace kestrovin
