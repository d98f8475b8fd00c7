#pragma once

#include <QFont>
#include <QtGlobal>

namespace kestrovin {

// The two families of the asset fonts (loadAssetFonts makes these names stand for the
// families the files declare): one for all text, a monospaced one for captions, counts
// and labels.
inline constexpr auto sansFamily = "NotoSans";
inline constexpr auto monoFamily = "NotoSansMono";

// The text styles of the pages. Colours are set where a style is used.
enum class TypeRole {
    pageHeading,
    dialogTitle,
    rowTitle,
    body,
    small,
    caption,
    label,
};

// Family, size in logical pixels (fractional sizes kept exact), weight 300 and letter
// spacing in pixels.
QFont typeFont(TypeRole role);
// The size of the role in logical pixels.
qreal typePixelSize(TypeRole role);
// The distance from one baseline to the next, in logical pixels.
qreal typeLineHeight(TypeRole role);
// Caption and label texts are upper-cased when shown.
bool isUpperCaseRole(TypeRole role);
// A family of the type scale at the given pixel size and weight, for text outside the
// seven roles (button labels).
QFont sizedFont(const char* family, qreal pixelSize, int weight);

} // namespace kestrovin
