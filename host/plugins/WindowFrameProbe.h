#pragma once

#include <QMargins>

class QWidget;

#include <future>

namespace kestrovin::host {

// How much the window manager adds around a top-level window's client area (title bar
// and borders), learnt before the main window is first shown. Some window systems can
// tell only once a window is framed; placing a hidden window at its outer size needs
// the margins before that.
class WindowFrameProbe {
public:
    // Starts measuring in the background where the platform needs it.
    WindowFrameProbe();

    // The frame `window` will get when it shows. Waits for the measurement, which gives
    // up on its own after about a second. Zero margins when no window manager frames
    // windows or the frame could not be learnt.
    QMargins margins(QWidget* window) const;

private:
    std::shared_future<QMargins> m_margins;
};

} // namespace kestrovin::host
