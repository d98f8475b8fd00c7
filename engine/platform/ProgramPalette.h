#pragma once

#include <QPalette>

namespace kestrovin {

// The application palette carries the desktop's colours until the program puts its own
// theme there. Installing the program's palette through here keeps the one it replaced,
// so that what reads the desktop's appearance from the palette (Linux) still sees the
// desktop's, not the program's own choice.
class ProgramPalette {
public:
    // Makes `palette` the application palette; the palette in place before it, unless it
    // was the program's own, is kept as the desktop's.
    static void install(const QPalette& palette);
    // Gives the application palette back to the desktop.
    static void release();
    // Whether the application palette is the program's own now.
    static bool isInstalled();
    // The desktop's palette: the application palette, or while the program's own is in
    // place, the one it replaced.
    static QPalette desktopPalette();
};

} // namespace kestrovin
