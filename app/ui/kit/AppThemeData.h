#pragma once

#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/KitButtonColors.h"
#include "app/ui/kit/KitColorScheme.h"

#include <QPalette>
#include <QString>

#include <array>

namespace kestrovin {

enum class ThemeBrightness {
    dark,
    light,
};

// One built theme: the palette it came from, the kit's colour roles, the five button
// looks and the QPalette that stock Qt widgets (Fusion style) draw with. Two are built,
// one per brightness; neither holds state.
struct AppThemeData {
    ThemeBrightness brightness = ThemeBrightness::dark;
    AppPalette palette;
    KitColorScheme colors;
    // The family every text style of the kit uses.
    QString fontFamily;
    // Indexed by KitButtonLook.
    std::array<KitButtonColors, 5> buttonLooks;
    QPalette widgetPalette;

    bool isDark() const { return brightness == ThemeBrightness::dark; }
    friend bool operator==(const AppThemeData&, const AppThemeData&) = default;
};

KitColorScheme buildColorScheme(const AppPalette& palette);
// The family of the kit's text styles.
QString buildTextTheme();
// The palette stock widgets (scroll bars, text fields, menus, tool tips) get, so that
// they match the custom-painted ones.
QPalette buildWidgetPalette(const AppPalette& palette);

AppThemeData buildAppTheme(ThemeBrightness brightness, const AppPalette& palette);
AppThemeData buildDarkTheme();
AppThemeData buildLightTheme();

} // namespace kestrovin
