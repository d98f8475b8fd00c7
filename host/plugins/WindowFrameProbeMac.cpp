#include "host/plugins/WindowFrameProbe.h"

#include <QWidget>
#include <QWindow>

namespace kestrovin::host {

// A native window is framed as soon as it is made, before it shows: Qt tells its
// margins, and there is nothing to learn beforehand.
WindowFrameProbe::WindowFrameProbe() = default;

QMargins WindowFrameProbe::margins(QWidget* window) const
{
    window->winId();
    return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

} // namespace kestrovin::host
