/*
 * A table maps each role to a family, a pixel size, a weight, letter spacing and a line-height
 * multiplier. typeFont builds the font through sizedFont, which converts pixels to points at the
 * primary screen's logical DPI. The line height is the size times the multiplier: a page heading
 * is 34 × 1.1 = 37.4 pixels from one baseline to the next.
 */
#include "app/ui/kit/TypeScale.h"

#include <QGuiApplication>
#include <QScreen>

namespace kestrovin {

namespace {

struct TypeStyle {
    const char* family;
    qreal size;
    int weight;
    qreal letterSpacing;
    qreal lineHeight;
};

TypeStyle styleOf(TypeRole role)
{
    switch (role) {
    case TypeRole::pageHeading:
        return {sansFamily, 34, 300, -0.68, 1.1};
    case TypeRole::dialogTitle:
        return {sansFamily, 19, 300, -0.19, 1.2};
    case TypeRole::rowTitle:
        return {sansFamily, 17, 300, -0.17, 1.25};
    case TypeRole::body:
        return {sansFamily, 13.5, 300, 0, 1.5};
    case TypeRole::small:
        return {sansFamily, 12.5, 300, 0, 1.25};
    case TypeRole::caption:
        return {monoFamily, 13, 300, 2.6, 1.2};
    case TypeRole::label:
        return {monoFamily, 11, 300, 1.54, 1.3};
    }
    // The body style for any value outside the listed roles.
    return {sansFamily, 13.5, 300, 0, 1.5};
}

// QFont keeps only whole pixel sizes, but fractional point sizes: the size goes in as
// points at the screen's logical resolution, which paints at the exact pixel size.
qreal pointsFromPixels(qreal pixels)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // At 96 DPI, or with no screen, 13.5 pixels become 13.5 × 72 / 96 = 10.125 points.
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return pixels * 72.0 / dpi;
}

} // namespace

QFont sizedFont(const char* family, qreal pixelSize, int weight)
{
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(pointsFromPixels(pixelSize));
    font.setWeight(QFont::Weight(weight));
    // With no hinting, glyph outlines are not snapped to the pixel grid, so fractional sizes keep
    // their exact shape.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont typeFont(TypeRole role)
{
    const TypeStyle style = styleOf(role);
    QFont font = sizedFont(style.family, style.size, style.weight);
    // Absolute spacing is in pixels: a caption gets 2.6 extra between letters.
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

qreal typePixelSize(TypeRole role)
{
    return styleOf(role).size;
}

qreal typeLineHeight(TypeRole role)
{
    const TypeStyle style = styleOf(role);
    return style.size * style.lineHeight;
}

bool isUpperCaseRole(TypeRole role)
{
    return role == TypeRole::caption || role == TypeRole::label;
}

} // namespace kestrovin
