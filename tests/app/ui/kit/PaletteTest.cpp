/*
 * Checks the two colour palettes slot by slot, the hover brightening and palette interpolation,
 * how a widget finds its palette through its themed root, and how a theme maps its palette onto
 * kit roles and Qt's widget palette. slotTable holds the expected hex value of every slot in both
 * palettes, in the order appPaletteSlots lists them. paletteOf is expected to fall back to the
 * dark palette whenever no themed root is above the widget.
 */
#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/AppThemeData.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace kestrovin {
namespace {

struct SlotRow {
    const char* name;
    // A pointer to the AppPalette member, read with .* against either palette.
    PaletteSlot slot;
    const char* dark;
    const char* light;
};

// Alpha-carrying values are written #AARRGGBB.
const SlotRow slotTable[] = {
    {"background", &AppPalette::background, "#2A2E34", "#DEE2E6"},
    {"surface", &AppPalette::surface, "#31353C", "#D4D9DE"},
    {"rowBackground", &AppPalette::rowBackground, "#24272C", "#E6EAED"},
    {"surfaceMuted", &AppPalette::surfaceMuted, "#25282D", "#CFD4DA"},
    {"border", &AppPalette::border, "#3A3F47", "#B6BDC4"},
    {"borderStrong", &AppPalette::borderStrong, "#4A5058", "#A4ACB4"},
    {"divider", &AppPalette::divider, "#33383F", "#C6CCD2"},
    {"accent", &AppPalette::accent, "#2FD9C5", "#066459"},
    {"accentSoft", &AppPalette::accentSoft, "#262FD9C5", "#1A066459"},
    {"onAccent", &AppPalette::onAccent, "#14312E", "#FFFFFF"},
    {"warning", &AppPalette::warning, "#C08A4A", "#8A5A1F"},
    {"success", &AppPalette::success, "#C6F03A", "#445E06"},
    {"onSuccess", &AppPalette::onSuccess, "#14312E", "#FFFFFF"},
    {"danger", &AppPalette::danger, "#E58A8C", "#A33337"},
    {"textPrimary", &AppPalette::textPrimary, "#E8EAED", "#1A1E22"},
    {"textSecondary", &AppPalette::textSecondary, "#9BA1AA", "#4E565F"},
    {"textMuted", &AppPalette::textMuted, "#979EA7", "#525A63"},
    {"shadow", &AppPalette::shadow, "#E6000000", "#E6000000"},
    {"backgroundVeil", &AppPalette::backgroundVeil, "#332A2E34", "#33DEE2E6"},
    {"white", &AppPalette::white, "#FFFFFF", "#FFFFFF"},
    {"silver", &AppPalette::silver, "#D9D7DE", "#D9D7DE"},
    {"highlightRing", &AppPalette::highlightRing, "#3DFFFFFF", "#3DFFFFFF"},
    {"scrim", &AppPalette::scrim, "#CC000000", "#CC000000"},
    {"tagMissable", &AppPalette::tagMissable, "#FF5E63", "#B3282D"},
    {"missableBackground", &AppPalette::missableBackground, "#1E1417", "#F6E4E4"},
    {"warningBackground", &AppPalette::warningBackground, "#221C12", "#F4E7D2"},
    {"tagNgPlus", &AppPalette::tagNgPlus, "#BB80FA", "#6D28D9"},
    {"tagStory", &AppPalette::tagStory, "#8F98A3", "#5E6368"},
    {"tagOther", &AppPalette::tagOther, "#C08A4A", "#8A5A1F"},
    {"tagDlc", &AppPalette::tagDlc, "#7B9BE8", "#2F55B8"},
};

QColor colorOf(const char* hex)
{
    // QColor::fromString reads both #RRGGBB and #AARRGGBB, so opaque and translucent entries parse
    // the same way.
    return QColor::fromString(QLatin1String(hex));
}

TEST(AppPaletteTest, BothPalettesHoldTheThirtySlotsInOrder)
{
    // A slot missing from either side fails here, before the loop indexes past the end of the
    // table.
    ASSERT_EQ(std::size(slotTable), appPaletteSlots.size());
    for (std::size_t i = 0; i < appPaletteSlots.size(); ++i) {
        const SlotRow& row = slotTable[i];
        SCOPED_TRACE(row.name);
        // Checks order as well as values, so a slot that appPaletteSlots moves is caught even if
        // its colours are unchanged.
        EXPECT_EQ(appPaletteSlots[i], row.slot);
        EXPECT_EQ(darkPalette.*row.slot, colorOf(row.dark));
        EXPECT_EQ(lightPalette.*row.slot, colorOf(row.light));
    }
}

TEST(AppPaletteTest, BrightenColorRoundsEachChannelOfTheHoverFill)
{
    struct Case {
        QColor in;
        QColor out;
    };
    const Case cases[] = {
        // 50.76, 234.36, 212.76
        {QColor(0x2F, 0xD9, 0xC5), QColor(51, 234, 213)},
        // 6.48, 108.0, 96.12
        {QColor(0x06, 0x64, 0x59), QColor(6, 108, 96)},
        // 237 and above saturate; alpha stays.
        {QColor(237, 255, 0, 128), QColor(255, 255, 0, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.name(QColor::HexArgb).toStdString());
        // The factor is 1.08, as the listed products show (47 × 1.08 = 50.76), and each channel is
        // rounded to the nearest value, so 212.76 becomes 213 where truncation would give 212.
        EXPECT_EQ(brightenColor(c.in), c.out);
    }
}

TEST(AppPaletteTest, LerpAtTheEndsGivesEachPaletteExactly)
{
    // At t = 0 and t = 1 the result must equal the end palettes exactly, with no rounding drift in
    // any slot.
    EXPECT_EQ(lerp(darkPalette, lightPalette, 0.0), darkPalette);
    EXPECT_EQ(lerp(darkPalette, lightPalette, 1.0), lightPalette);
}

TEST(AppPaletteTest, PaletteOfOutsideAThemedRootIsDark)
{
    QWidget loose;
    // Both a parentless widget and a null pointer resolve to the dark palette itself, compared by
    // address.
    EXPECT_EQ(&paletteOf(&loose), &darkPalette);
    EXPECT_EQ(&paletteOf(nullptr), &darkPalette);
}

TEST(AppPaletteTest, PaletteOfFollowsTheRootsThemeAcrossAWindowBoundary)
{
    QWidget root;
    AppTheme theme(buildLightTheme());
    theme.attachTo(&root);
    auto* child = new QWidget(&root);
    // Qt::Dialog makes this a separate window, yet its palette still comes from root through its
    // parent child.
    auto* dialog = new QWidget(child, Qt::Dialog);
    EXPECT_EQ(paletteOf(child), lightPalette);
    EXPECT_EQ(paletteOf(dialog), lightPalette);
    theme.setData(buildDarkTheme());
    // The result follows setData at once, with no rebuild of the widgets.
    EXPECT_EQ(paletteOf(dialog), darkPalette);
}

TEST(AppPaletteTest, ThemesMapTheKitRolesAndStockWidgetsFromTheirPalette)
{
    const AppThemeData dark = buildDarkTheme();
    const AppThemeData light = buildLightTheme();
    EXPECT_TRUE(dark.isDark());
    EXPECT_FALSE(light.isDark());
    EXPECT_EQ(light.palette, lightPalette);
    EXPECT_EQ(dark.colors.primary, darkPalette.accent);
    // Destructive foreground uses the background colour, not a text colour.
    EXPECT_EQ(dark.colors.destructiveForeground, darkPalette.background);
    EXPECT_EQ(light.colors.mutedForeground, lightPalette.textMuted);
    EXPECT_EQ(dark.widgetPalette.color(QPalette::Window), darkPalette.background);
    // Stock text selects in the kit's selection tint, under text of its own colour.
    EXPECT_EQ(light.widgetPalette.color(QPalette::Highlight), lightPalette.accentSoft);
    // Selected text keeps textPrimary, the palette's ordinary text colour, over the soft
    // highlight.
    EXPECT_EQ(dark.widgetPalette.color(QPalette::HighlightedText), darkPalette.textPrimary);
}

} // namespace
} // namespace kestrovin
