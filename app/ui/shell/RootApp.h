#pragma once

#include "app/core/model/ThemeMode.h"
#include "app/ui/kit/AppThemeData.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace kestrovin {

class AppTheme;
class Container;
class HolderWatcher;
class SystemAppearance;
class TexturedPanel;
class ToastLayer;

// The root widget of the app: it follows the settings and applies their theme mode at
// once (in "system" mode it follows the system appearance while the app runs), makes
// itself the themed root every widget below reads its palette from and its theme the
// application's, for the windows outside it, titles the window,
// owns the toast layer and shows the page background the shell fills.
class RootApp : public QWidget {
    Q_OBJECT
public:
    static constexpr auto title = "Kestrovin";

    // The container the settings are watched in must outlive the root.
    RootApp(Container& container, std::unique_ptr<SystemAppearance> appearance, QWidget* parent = nullptr);
    ~RootApp() override;

    AppTheme* theme() const { return m_theme; }
    ThemeMode themeMode() const { return m_themeMode; }
    TexturedPanel* background() const { return m_background; }
    ToastLayer* toastLayer() const { return m_toasts; }
    SystemAppearance* systemAppearance() const { return m_appearance.get(); }

    // What the shell shows on the background; replaces (and deletes) the previous one.
    void setContent(QWidget* content);

    // The theme a mode and a system appearance come to.
    static AppThemeData themeFor(ThemeMode mode, bool systemIsDark);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshFromSettings();
    void applyTheme();

    std::unique_ptr<SystemAppearance> m_appearance;
    AppTheme* m_theme = nullptr;
    TexturedPanel* m_background = nullptr;
    ToastLayer* m_toasts = nullptr;
    HolderWatcher* m_watcher = nullptr;
    ThemeMode m_themeMode = ThemeMode::system;
};

} // namespace kestrovin
