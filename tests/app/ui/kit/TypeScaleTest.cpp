/*
 * Checks the type scale against a table of roles: each role's family, weight 300, pixel size,
 * absolute letter spacing, line height and upper-case flag. A second test loads the bundled fonts
 * and then checks that each role resolves to the real Light face of its family.
 */
#include "app/ui/kit/TypeScale.h"
#include "engine/canvas/AssetFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace kestrovin {
namespace {

// One expected role, with every length in pixels; lineHeight is roughly the size times a ratio,
// e.g. 34 × 1.1 = 37.4 and 13.5 × 1.5 = 20.25.
struct RoleRow {
    TypeRole role;
    const char* family;
    qreal pixels;
    qreal spacing;
    qreal lineHeight;
    bool upperCase;
};

const RoleRow roleTable[] = {
    {TypeRole::pageHeading, sansFamily, 34, -0.68, 37.4, false},
    {TypeRole::dialogTitle, sansFamily, 19, -0.19, 22.8, false},
    {TypeRole::rowTitle, sansFamily, 17, -0.17, 21.25, false},
    {TypeRole::body, sansFamily, 13.5, 0, 20.25, false},
    {TypeRole::small, sansFamily, 12.5, 0, 15.625, false},
    {TypeRole::caption, monoFamily, 13, 2.6, 15.6, true},
    {TypeRole::label, monoFamily, 11, 1.54, 14.3, true},
};

TEST(TypeScaleTest, EachRoleHasItsSizeSpacingAndLineHeightInPixels)
{
    // The font's size comes back in points, so it is turned into pixels as points × logical DPI /
    // 72; at 96 DPI, 13.5 px is 10.125 pt.
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    for (const RoleRow& row : roleTable) {
        // Tags any failure with the role's number, so one loop shows which row broke.
        SCOPED_TRACE(int(row.role));
        const QFont font = typeFont(row.role);
        EXPECT_EQ(font.family(), QString::fromLatin1(row.family));
        EXPECT_EQ(font.weight(), 300);
        // Fractional sizes survive: 13.5 and 12.5 px are not rounded to whole pixels.
        EXPECT_NEAR(font.pointSizeF() * dpi / 72.0, row.pixels, 1e-9);
        // typePixelSize is compared exactly with the table, and it does not depend on the screen's
        // DPI.
        EXPECT_DOUBLE_EQ(typePixelSize(row.role), row.pixels);
        // QFont keeps spacing in 1/64 px.
        EXPECT_NEAR(font.letterSpacing(), row.spacing, 1.0 / 64);
        EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
        EXPECT_NEAR(typeLineHeight(row.role), row.lineHeight, 1e-9);
        EXPECT_EQ(isUpperCaseRole(row.role), row.upperCase);
    }
}

TEST(TypeScaleTest, WithTheAssetFontsLoadedEachRoleResolvesToItsFamilyAtWeight300)
{
    // Both families must be registered before matching, or QFontInfo would report whatever face
    // the system substitutes.
    const QStringList loaded = loadAssetFonts();
    ASSERT_TRUE(loaded.contains(QStringLiteral("Noto Sans")));
    ASSERT_TRUE(loaded.contains(QStringLiteral("Noto Sans Mono")));
    for (const RoleRow& row : roleTable) {
        SCOPED_TRACE(int(row.role));
        // QFontInfo reports the face that was actually matched, not the one that was asked for.
        const QFontInfo info(typeFont(row.role));
        EXPECT_EQ(info.family(), row.family == sansFamily ? QStringLiteral("Noto Sans") : QStringLiteral("Noto Sans Mono"));
        EXPECT_EQ(info.weight(), 300);
        EXPECT_EQ(info.styleName(), QStringLiteral("Light"));
    }
}

} // namespace
} // namespace kestrovin
