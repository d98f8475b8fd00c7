/*
 * Defines the two constant palettes and the table of slot pointers. lerp and any code that treats
 * a palette generically walk every colour through that table. Colour maths works on whole 0..255
 * channels: rounded to the nearest step, then clamped.
 */
#include "app/ui/kit/AppPalette.h"

#include <algorithm>
#include <cmath>

namespace kestrovin {

namespace {

QColor rgb(QRgb value, int alpha = 255)
{
    return QColor(qRed(value), qGreen(value), qBlue(value), alpha);
}

int lerpChannel(int from, int to, qreal t)
{
    // From 0 to 255 at t = 0.5 gives 127.5, which rounds to 128. A t outside 0..1 overshoots, and
    // the clamp pins the result to 0 or 255.
    return std::clamp(int(std::lround(from + (to - from) * t)), 0, 255);
}

QColor lerpColor(const QColor& from, const QColor& to, qreal t)
{
    // Alpha is interpolated like the colour channels, so a translucent slot such as accentSoft
    // fades its opacity as well.
    return QColor(lerpChannel(from.red(), to.red(), t), lerpChannel(from.green(), to.green(), t),
                  lerpChannel(from.blue(), to.blue(), t), lerpChannel(from.alpha(), to.alpha(), t));
}

} // namespace

// Each slot appears once. lerp writes only the slots listed here, so a field added to AppPalette
// but left out of this table would stay default-constructed in every lerp result.
const std::array<PaletteSlot, 30> appPaletteSlots{
    &AppPalette::background,     &AppPalette::surface,           &AppPalette::rowBackground,
    &AppPalette::surfaceMuted,   &AppPalette::border,            &AppPalette::borderStrong,
    &AppPalette::divider,        &AppPalette::accent,            &AppPalette::accentSoft,
    &AppPalette::onAccent,       &AppPalette::warning,           &AppPalette::success,
    &AppPalette::onSuccess,      &AppPalette::danger,            &AppPalette::textPrimary,
    &AppPalette::textSecondary,  &AppPalette::textMuted,         &AppPalette::shadow,
    &AppPalette::backgroundVeil, &AppPalette::white,             &AppPalette::silver,
    &AppPalette::highlightRing,  &AppPalette::scrim,             &AppPalette::tagMissable,
    &AppPalette::missableBackground, &AppPalette::warningBackground, &AppPalette::tagNgPlus,
    &AppPalette::tagStory,       &AppPalette::tagOther,          &AppPalette::tagDlc,
};

// Designated initialisers must follow the declaration order of AppPalette's fields. Any alpha
// argument is 0..255, and when it is left out the colour is opaque.
const AppPalette darkPalette{
    .background = rgb(0x2A2E34),
    .surface = rgb(0x31353C),
    .rowBackground = rgb(0x24272C),
    .surfaceMuted = rgb(0x25282D),
    .border = rgb(0x3A3F47),
    .borderStrong = rgb(0x4A5058),
    .divider = rgb(0x33383F),
    .accent = rgb(0x2FD9C5),
    .accentSoft = rgb(0x2FD9C5, 38),
    .onAccent = rgb(0x14312E),
    .warning = rgb(0xC08A4A),
    .success = rgb(0xC6F03A),
    .onSuccess = rgb(0x14312E),
    .danger = rgb(0xE58A8C),
    .textPrimary = rgb(0xE8EAED),
    .textSecondary = rgb(0x9BA1AA),
    .textMuted = rgb(0x979EA7),
    .shadow = rgb(0x000000, 230),
    .backgroundVeil = rgb(0x2A2E34, 51),
    .white = rgb(0xFFFFFF),
    .silver = rgb(0xD9D7DE),
    .highlightRing = rgb(0xFFFFFF, 61),
    .scrim = rgb(0x000000, 204),
    .tagMissable = rgb(0xFF5E63),
    .missableBackground = rgb(0x1E1417),
    .warningBackground = rgb(0x221C12),
    .tagNgPlus = rgb(0xBB80FA),
    .tagStory = rgb(0x8F98A3),
    .tagOther = rgb(0xC08A4A),
    .tagDlc = rgb(0x7B9BE8),
};

// Fills the same slots as darkPalette. The shadow, white, silver, highlightRing and scrim slots
// have the same values in both palettes.
const AppPalette lightPalette{
    .background = rgb(0xDEE2E6),
    .surface = rgb(0xD4D9DE),
    .rowBackground = rgb(0xE6EAED),
    .surfaceMuted = rgb(0xCFD4DA),
    .border = rgb(0xB6BDC4),
    .borderStrong = rgb(0xA4ACB4),
    .divider = rgb(0xC6CCD2),
    .accent = rgb(0x066459),
    .accentSoft = rgb(0x066459, 26),
    .onAccent = rgb(0xFFFFFF),
    .warning = rgb(0x8A5A1F),
    .success = rgb(0x445E06),
    .onSuccess = rgb(0xFFFFFF),
    .danger = rgb(0xA33337),
    .textPrimary = rgb(0x1A1E22),
    .textSecondary = rgb(0x4E565F),
    .textMuted = rgb(0x525A63),
    .shadow = rgb(0x000000, 230),
    .backgroundVeil = rgb(0xDEE2E6, 51),
    .white = rgb(0xFFFFFF),
    .silver = rgb(0xD9D7DE),
    .highlightRing = rgb(0xFFFFFF, 61),
    .scrim = rgb(0x000000, 204),
    .tagMissable = rgb(0xB3282D),
    .missableBackground = rgb(0xF6E4E4),
    .warningBackground = rgb(0xF4E7D2),
    .tagNgPlus = rgb(0x6D28D9),
    .tagStory = rgb(0x5E6368),
    .tagOther = rgb(0x8A5A1F),
    .tagDlc = rgb(0x2F55B8),
};

// The result starts from default-constructed colours and is filled slot by slot. With t = 0 it
// equals `from`, and with t = 1 it equals `to`, channel for channel.
AppPalette lerp(const AppPalette& from, const AppPalette& to, qreal t)
{
    AppPalette result;
    for (const PaletteSlot slot : appPaletteSlots)
        result.*slot = lerpColor(from.*slot, to.*slot, t);
    return result;
}

QColor brightenColor(QColor color)
{
    // A channel of 200 becomes 216. A channel of 240 gives 259.2, which rounds to 259 and clamps
    // to 255. A channel of 0 stays black.
    const auto brighten = [](int channel) { return std::clamp(int(std::lround(channel * 1.08)), 0, 255); };
    return QColor(brighten(color.red()), brighten(color.green()), brighten(color.blue()), color.alpha());
}

} // namespace kestrovin
