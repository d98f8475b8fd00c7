#include "host/MainWindow.h"

#include "engine/view/EngineView.h"
#include "host/GeneratedPluginRegistrant.h"

namespace kestrovin::host {

MainWindow::MainWindow(QString appLibraryPath, QWidget* parent)
    : QMainWindow(parent)
    , m_appLibraryPath(std::move(appLibraryPath))
{
    setWindowTitle(QStringLiteral("Kestrovin"));
    resize(1280, 720);
}

void MainWindow::awakeFromNib()
{
    // 1. The engine view starts the engine; the app library runs on the next turn of
    //    the event loop, after the plug-ins below are registered.
    m_engineView = new EngineView(m_appLibraryPath);
    // 2. Remember the frame so that the content does not resize or move the window.
    const QRect frame = geometry();
    // 3. The engine view becomes the window's content.
    setCentralWidget(m_engineView);
    // 4. Put the frame back.
    setGeometry(frame);
    // 5. The native plug-ins, in their fixed order.
    RegisterGeneratedPlugins(m_engineView->channels());
}

} // namespace kestrovin::host
