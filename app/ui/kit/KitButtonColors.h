#pragma once

#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/KitButtonLook.h"

#include <QColor>

namespace kestrovin {

// What one look of a kit button paints with in one palette. A transparent colour
// means nothing is painted for that part.
struct KitButtonColors {
    QColor fill;
    QColor hoverFill;
    QColor label;
    QColor hoverLabel;
    QColor border;
    QColor focusedBorder;
    int labelWeight = 400;

    friend bool operator==(const KitButtonColors&, const KitButtonColors&) = default;
};

KitButtonColors kitButtonColors(KitButtonLook look, const AppPalette& palette);

} // namespace kestrovin
