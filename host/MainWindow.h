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

    // Once closed, the window stays closed: a late request to show it (start-up's
    // placement check, an error to report) would bring back a window the user dismissed.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_appLibraryPath;
    EngineView* m_engineView = nullptr;
    bool m_closed = false;
};

} // namespace kestrovin::host
