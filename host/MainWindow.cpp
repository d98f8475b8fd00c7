#include "host/MainWindow.h"

#include "engine/view/EngineView.h"
#include "host/GeneratedPluginRegistrant.h"

#include <QCloseEvent>
#include <QGuiApplication>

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

void MainWindow::setVisible(bool visible)
{
    if (visible && m_closed)
        return;
    QMainWindow::setVisible(visible);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        m_closed = true;
    // The program quits when its last visible window closes; the window stays hidden
    // until start-up has placed it, and closing it before then ends the program too.
    if (event->isAccepted() && !isVisible() && QGuiApplication::quitOnLastWindowClosed())
        QCoreApplication::quit();
}

} // namespace kestrovin::host
