/*
 * Keeps, in one process-wide slot, the program's palette beside the application palette it
 * replaced. isInstalled holds only while the live application palette still equals the stored one,
 * so a palette set elsewhere afterwards makes the slot stale rather than current.
 */
#include "engine/platform/ProgramPalette.h"

#include <QGuiApplication>

#include <optional>

namespace kestrovin {

namespace {

struct Installed {
    QPalette program;
    QPalette desktop;
};

std::optional<Installed>& installed()
{
    static std::optional<Installed> value;
    return value;
}

} // namespace

bool ProgramPalette::isInstalled()
{
    return installed() && QGuiApplication::palette() == installed()->program;
}

void ProgramPalette::install(const QPalette& palette)
{
    // A second install keeps the original desktop palette rather than the program's earlier one.
    const QPalette desktop = isInstalled() ? installed()->desktop : QGuiApplication::palette();
    installed() = Installed{palette, desktop};
    if (QGuiApplication::palette() != palette || QGuiApplication::palette().resolveMask() != palette.resolveMask())
        QGuiApplication::setPalette(palette);
}

void ProgramPalette::release()
{
    if (!installed())
        return;
    // Read before the reset, since isInstalled needs the slot.
    const bool inPlace = isInstalled();
    const QPalette desktop = installed()->desktop;
    installed().reset();
    // A palette set meanwhile by someone else stays.
    if (inPlace)
        QGuiApplication::setPalette(desktop);
}

QPalette ProgramPalette::desktopPalette()
{
    return isInstalled() ? installed()->desktop : QGuiApplication::palette();
}

} // namespace kestrovin
