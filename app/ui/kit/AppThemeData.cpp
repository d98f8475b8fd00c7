/*
 * Derives everything a theme needs from an AppPalette: the kit colour scheme, the font family, one
 * colour set per button look, and a QPalette for stock widgets. buildAppTheme puts these together,
 * and the dark and light builders just pass in the matching constant palette.
 */
#include "app/ui/kit/AppThemeData.h"

#include "app/ui/kit/TypeScale.h"

namespace kestrovin {

// Several kit roles share a slot: secondary, muted and accent all use surfaceMuted, and ring uses
// accent.
KitColorScheme buildColorScheme(const AppPalette& p)
{
    KitColorScheme c;
    c.background = p.background;
    c.foreground = p.textPrimary;
    c.card = p.surface;
    c.cardForeground = p.textPrimary;
    c.popover = p.surface;
    c.popoverForeground = p.textPrimary;
    c.primary = p.accent;
    c.primaryForeground = p.onAccent;
    c.secondary = p.surfaceMuted;
    c.secondaryForeground = p.textPrimary;
    c.muted = p.surfaceMuted;
    c.mutedForeground = p.textMuted;
    c.accent = p.surfaceMuted;
    c.accentForeground = p.textPrimary;
    c.destructive = p.danger;
    // Text on a destructive fill uses the page background colour as its contrast.
    c.destructiveForeground = p.background;
    c.border = p.border;
    c.input = p.border;
    c.ring = p.accent;
    c.selection = p.accentSoft;
    return c;
}

QString buildTextTheme()
{
    return QString::fromLatin1(sansFamily);
}

QPalette buildWidgetPalette(const AppPalette& p)
{
    QPalette palette;
    // Sets all three colour groups, so an inactive window looks the same as an active one.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, p.background);
        palette.setColor(group, QPalette::WindowText, p.textPrimary);
        palette.setColor(group, QPalette::Base, p.surfaceMuted);
        palette.setColor(group, QPalette::AlternateBase, p.surface);
        palette.setColor(group, QPalette::ToolTipBase, p.surface);
        palette.setColor(group, QPalette::ToolTipText, p.textPrimary);
        palette.setColor(group, QPalette::PlaceholderText, p.textMuted);
        palette.setColor(group, QPalette::Text, p.textPrimary);
        palette.setColor(group, QPalette::Button, p.surface);
        palette.setColor(group, QPalette::ButtonText, p.textPrimary);
        palette.setColor(group, QPalette::BrightText, p.white);
        palette.setColor(group, QPalette::Light, p.borderStrong);
        palette.setColor(group, QPalette::Midlight, p.border);
        palette.setColor(group, QPalette::Mid, p.divider);
        palette.setColor(group, QPalette::Dark, p.surfaceMuted);
        palette.setColor(group, QPalette::Shadow, p.shadow);
        // The kit's selection: a soft tint under text that keeps its own colour.
        palette.setColor(group, QPalette::Highlight, p.accentSoft);
        palette.setColor(group, QPalette::HighlightedText, p.textPrimary);
        palette.setColor(group, QPalette::Link, p.accent);
        palette.setColor(group, QPalette::LinkVisited, p.accent);
    }
    // Runs after the loop so these disabled colours override the textPrimary it set. Swapping the
    // two loops would leave disabled text at full strength.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, p.textMuted);
    return palette;
}

AppThemeData buildAppTheme(ThemeBrightness brightness, const AppPalette& palette)
{
    AppThemeData theme;
    theme.brightness = brightness;
    theme.palette = palette;
    theme.colors = buildColorScheme(palette);
    theme.fontFamily = buildTextTheme();
    // Fills every entry of buttonLooks by index, casting each index to KitButtonLook, so each slot
    // holds the colours of that look.
    for (int look = 0; look < int(theme.buttonLooks.size()); ++look)
        theme.buttonLooks[look] = kitButtonColors(KitButtonLook(look), palette);
    theme.widgetPalette = buildWidgetPalette(palette);
    return theme;
}

AppThemeData buildDarkTheme()
{
    return buildAppTheme(ThemeBrightness::dark, darkPalette);
}

AppThemeData buildLightTheme()
{
    return buildAppTheme(ThemeBrightness::light, lightPalette);
}

} // namespace kestrovin
