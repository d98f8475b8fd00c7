#pragma once

#include <QColor>

namespace kestrovin {

// The colour roles of the component kit, derived from an AppPalette by buildColorScheme.
struct KitColorScheme {
    QColor background;
    QColor foreground;
    QColor card;
    QColor cardForeground;
    QColor popover;
    QColor popoverForeground;
    QColor primary;
    QColor primaryForeground;
    QColor secondary;
    QColor secondaryForeground;
    QColor muted;
    QColor mutedForeground;
    QColor accent;
    QColor accentForeground;
    QColor destructive;
    QColor destructiveForeground;
    QColor border;
    QColor input;
    QColor ring;
    QColor selection;

    friend bool operator==(const KitColorScheme&, const KitColorScheme&) = default;
};

} // namespace kestrovin
