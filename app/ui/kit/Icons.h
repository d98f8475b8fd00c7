#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace kestrovin {

// Icons are named by what they stand for; the glyphs are the app's own SVGs, drawn in
// whatever colour the caller gives.
enum class IconRole {
    check,
    alert,
    search,
    clear,
    hint,
    tag,
    chevron,
    chevronDown,
    arrow,
    external,
    library,
    playing,
    showcase,
    settings,
    refresh,
    save,
    lock,
    partial,
    info,
    image,
    eye,
    eyeOff,
};

// The mark of a game with every achievement unlocked: the Perfect Game panel's icon,
// which the card of each new unlock carries too.
inline constexpr IconRole perfectGameIcon = IconRole::check;

// The resource path of the role's SVG.
QString iconPath(IconRole role);
// Draws the icon scaled into `rect`, every painted pixel in `color` (its alpha kept).
void paintIcon(QPainter& painter, IconRole role, const QRectF& rect, const QColor& color);

} // namespace kestrovin
