#pragma once

#include <QMainWindow>

namespace kestrovin {
class EngineView;
}

namespace kestrovin::host {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QString appLibraryPath = {}, QWidget* parent = nullptr);

    // Puts the engine view into the window without moving it, then registers the plug-ins.
    void awakeFromNib();
    EngineView* engineView() const { return m_engineView; }

private:
    QString m_appLibraryPath;
    EngineView* m_engineView = nullptr;
};

} // namespace kestrovin::host
