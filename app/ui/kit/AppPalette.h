#pragma once

#include <QColor>
#include <QtGlobal>

#include <array>

namespace kestrovin {

// The app's own colour set. Every custom widget takes its colours from the palette of
// its theme (paletteOf), never from literals, so one slot changes a colour everywhere.
// There are two constant palettes; nothing else builds one except `lerp`.
struct AppPalette {
    QColor background;
    QColor surface;
    QColor rowBackground;
    QColor surfaceMuted;
    QColor border;
    QColor borderStrong;
    QColor divider;
    QColor accent;
    QColor accentSoft;
    QColor onAccent;
    QColor warning;
    QColor success;
    QColor onSuccess;
    QColor danger;
    QColor textPrimary;
    QColor textSecondary;
    QColor textMuted;
    QColor shadow;
    QColor backgroundVeil;
    QColor white;
    QColor silver;
    QColor highlightRing;
    QColor scrim;
    QColor tagMissable;
    QColor missableBackground;
    QColor warningBackground;
    QColor tagNgPlus;
    QColor tagStory;
    QColor tagOther;
    QColor tagDlc;

    friend bool operator==(const AppPalette&, const AppPalette&) = default;
};

// A slot of the palette, for widgets that are told which colour to use and look it up
// again whenever the theme changes.
using PaletteSlot = QColor AppPalette::*;

// The 30 slots in their fixed order.
extern const std::array<PaletteSlot, 30> appPaletteSlots;

extern const AppPalette darkPalette;
extern const AppPalette lightPalette;

// Each slot interpolated from `from` (t = 0) to `to` (t = 1), for animated theme changes.
AppPalette lerp(const AppPalette& from, const AppPalette& to, qreal t);

// The hover fill of a primary button: red, green and blue times 1.08, rounded to the
// nearest whole step and clamped to 255; alpha kept.
QColor brightenColor(QColor color);

} // namespace kestrovin
