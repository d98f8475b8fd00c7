/*
 * Checks how KitButton paints, and its cursor and size behaviour, once for the dark theme and once
 * for the light one. Each case builds a themed root that fills itself with the theme's widget
 * palette, so an unpainted area of a button shows the root's colour. lookTable lists, for each
 * look, the palette slots expected for fill and border when idle, hovered and focused. The paint
 * test samples one pixel inside each button and one on its left edge, then compares them with
 * colours derived from that table.
 */
#include "PixelProbe.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/KitButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrovin {
namespace {

using test::colorNear;
using test::pixelOf;

// The three states each button is sampled in; hover and focus are produced separately, never
// together.
enum class Pointer { idle, hover, focus };

// Null slot: nothing painted there, the surface below shows through.
struct LookRow {
    KitButtonLook look;
    PaletteSlot fill;
    // When this slot is null, the expected border colour falls back to the fill, so the edge pixel
    // must match the inside pixel.
    PaletteSlot border;
    PaletteSlot focusedBorder;
    PaletteSlot hoverFill;
};

const LookRow lookTable[] = {
    {KitButtonLook::primary, &AppPalette::accent, nullptr, &AppPalette::onAccent, nullptr /* brightened accent */},
    {KitButtonLook::secondary, nullptr, &AppPalette::accent, &AppPalette::accent, &AppPalette::accent},
    {KitButtonLook::outline, nullptr, &AppPalette::border, &AppPalette::borderStrong, &AppPalette::surface},
    {KitButtonLook::ghost, nullptr, nullptr, &AppPalette::border, &AppPalette::surface},
    {KitButtonLook::destructive, nullptr, &AppPalette::danger, &AppPalette::danger, &AppPalette::danger},
};

class KitButtonTest : public ::testing::TestWithParam<ThemeBrightness> {
protected:
    void SetUp() override
    {
        // The theme is parented to root, so root deletes it; it is attached so that kit widgets
        // under root resolve its palette.
        theme = new AppTheme(GetParam() == ThemeBrightness::dark ? buildDarkTheme() : buildLightTheme(), &root);
        theme->attachTo(&root);
        // The fill uses the theme's widget palette, so a look with no fill must show p.background
        // at the sampled pixel.
        root.setAutoFillBackground(true);
        root.setPalette(theme->data().widgetPalette);
        root.resize(300, 100);
    }

    QWidget root;
    AppTheme* theme = nullptr;
};

TEST_P(KitButtonTest, EachLookPaintsItsFillAndBorderWhenIdleHoveredAndFocused)
{
    const AppPalette& p = theme->palette();
    root.show();
    // The window must be active, or setFocus below would not give the button focus.
    QApplication::setActiveWindow(&root);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    for (const LookRow& row : lookTable) {
        for (const Pointer pointer : {Pointer::idle, Pointer::hover, Pointer::focus}) {
            SCOPED_TRACE(testing::Message() << "look " << int(row.look) << " pointer " << int(pointer));
            // A fresh button each pass, destroyed at the end of the iteration, so no state carries
            // from one case to the next.
            KitButton button(QStringLiteral("Go"), row.look, KitButtonSize::regular, &root);
            button.move(20, 20);
            button.show();
            if (pointer == Pointer::hover) {
                // The local position (4,4) and window position (24,24) agree with the button
                // placed at (20,20).
                QEnterEvent enter(QPointF(4, 4), QPointF(24, 24), QPointF(24, 24));
                QApplication::sendEvent(&button, &enter);
            }
            if (pointer == Pointer::focus) {
                button.setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(button.hasFocus());
            }
            QColor fill = row.fill ? p.*row.fill : p.background;
            // The primary look's hover fill is computed by brightenColor rather than read from a
            // slot, which is why its table entry is null.
            if (pointer == Pointer::hover)
                fill = row.look == KitButtonLook::primary ? brightenColor(p.accent) : p.*row.hoverFill;
            PaletteSlot borderSlot = pointer == Pointer::focus ? row.focusedBorder : row.border;
            const QColor border = borderSlot ? p.*borderSlot : fill;

            // (24,24) lies four pixels inside the button's top-left corner, clear of the border.
            EXPECT_TRUE(colorNear(pixelOf(root, 20 + 4, 20 + 4), fill));
            // x = 20 is the button's leftmost column; sampling at half its height avoids rounded
            // corners.
            EXPECT_TRUE(colorNear(pixelOf(root, 20, 20 + button.height() / 2), border));
            button.clearFocus();
        }
    }
}

TEST_P(KitButtonTest, ShowsThePointingHandAndTheForbiddenCursorWhenDisabled)
{
    KitButton button(QStringLiteral("Go"), KitButtonLook::outline, KitButtonSize::small, &root);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    button.setEnabled(false);
    EXPECT_EQ(button.cursor().shape(), Qt::ForbiddenCursor);
    button.setEnabled(true);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

TEST_P(KitButtonTest, BusyShowsTheSpinnerInTheIconsPlaceWithoutGrowing)
{
    KitButton withIcon(QStringLiteral("Save"), KitButtonLook::primary, KitButtonSize::regular, &root);
    withIcon.setIconRole(IconRole::save);
    const QSize idle = withIcon.sizeHint();
    withIcon.setBusy(true);
    // Busy must not change the size hint, so the spinner takes the icon's place.
    EXPECT_EQ(withIcon.sizeHint(), idle);
    EXPECT_TRUE(withIcon.isBusy());

    KitButton plain(QStringLiteral("Save"), KitButtonLook::primary, KitButtonSize::small, &root);
    const QSize small = plain.sizeHint();
    // 28 is the small size's height; the regular button with an icon must be strictly taller.
    EXPECT_EQ(small.height(), 28);
    EXPECT_LT(small.height(), withIcon.sizeHint().height());
}

INSTANTIATE_TEST_SUITE_P(Themes, KitButtonTest, ::testing::Values(ThemeBrightness::dark, ThemeBrightness::light));

} // namespace
} // namespace kestrovin
