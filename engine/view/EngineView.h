#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedLayout;
class QLibrary;

namespace kestrovin {

class ChannelRegistry;

// The view the host puts into its window. It owns the channel registry the plug-ins
// register with, loads the app library and runs its entry on the next turn of the
// event loop, so that every plug-in is registered before app code runs.
class EngineView : public QWidget {
    Q_OBJECT
public:
    // An empty path means the app library beside the program (inside the bundle on macOS).
    explicit EngineView(QString appLibraryPath = {}, QWidget* parent = nullptr);
    ~EngineView() override;

    static QString defaultAppLibraryPath();

    ChannelRegistry* channels() const { return m_channels; }
    // Replaces what the view shows; the view takes ownership.
    void setRootWidget(QWidget* widget);
    QWidget* rootWidget() const { return m_root; }

    int entryCalls() const { return m_entryCalls; }
    int entryResult() const { return m_entryResult; }
    const QString& loadError() const { return m_loadError; }

signals:
    void appStarted();
    void appFailed(const QString& error);

private:
    void startApp();

    QString m_appLibraryPath;
    ChannelRegistry* m_channels = nullptr;
    QStackedLayout* m_layout = nullptr;
    QPointer<QWidget> m_root;
    QLibrary* m_library = nullptr;
    int m_entryCalls = 0;
    int m_entryResult = 0;
    QString m_loadError;
};

} // namespace kestrovin
