/*
 * Decides dark or light on Linux from the desktop's palette, unless an environment override fixes
 * the answer for the whole run. Without the override it filters the application's events, reads
 * the palette again on each palette change and emits changed only when the answer flips.
 */
#include "engine/platform/SystemAppearanceLinux.h"

#include "engine/platform/ProgramPalette.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace kestrovin {

std::unique_ptr<SystemAppearance> SystemAppearance::create()
{
    return std::make_unique<SystemAppearanceLinux>();
}

SystemAppearanceLinux::SystemAppearanceLinux(QObject* parent)
    : SystemAppearanceLinux(qgetenv(overrideVariable), parent)
{
}

SystemAppearanceLinux::SystemAppearanceLinux(const QByteArray& overrideValue, QObject* parent)
    : SystemAppearance(parent)
    , m_override(parseOverride(overrideValue))
{
    // value_or evaluates its argument first, so the palette is read even when overridden; the
    // filter is installed only with no override and an existing application object.
    m_dark = m_override.value_or(applicationPaletteIsDark());
    if (!m_override && qApp)
        qApp->installEventFilter(this);
}

std::optional<bool> SystemAppearanceLinux::parseOverride(const QByteArray& value)
{
    // Trimmed and lowercased, so " Dark " and "DARK" both read as dark; an unset variable gives
    // none.
    const QByteArray trimmed = value.trimmed().toLower();
    if (trimmed == "dark")
        return true;
    if (trimmed == "light")
        return false;
    return std::nullopt;
}

bool SystemAppearanceLinux::applicationPaletteIsDark()
{
    // The program's own theme may sit in the application palette; the desktop's is
    // the one it replaced.
    const QPalette desktop = ProgramPalette::desktopPalette();
    const QColor window = desktop.color(QPalette::Active, QPalette::Window);
    const QColor text = desktop.color(QPalette::Active, QPalette::WindowText);
    // Light text on a darker window.
    return window.lightness() < text.lightness();
}

// Only palette changes of the application object itself trigger a reread; every event still goes
// on to the base filter.
bool SystemAppearanceLinux::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        reread();
    return SystemAppearance::eventFilter(watched, event);
}

void SystemAppearanceLinux::reread()
{
    const bool dark = applicationPaletteIsDark();
    // A palette change that keeps the same darkness emits nothing.
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit changed();
}

} // namespace kestrovin
