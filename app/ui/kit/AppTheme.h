#pragma once

#include "app/ui/kit/AppThemeData.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kestrovin {

// The theme of one themed root widget (RootApp). Every custom widget below the root
// reads its colours from it through paletteOf and repaints on `changed`; made the
// application's, it also reaches the windows outside the root.
class AppTheme : public QObject {
    Q_OBJECT
public:
    explicit AppTheme(AppThemeData data = buildDarkTheme(), QObject* parent = nullptr);
    ~AppTheme() override;

    const AppThemeData& data() const { return m_data; }
    const AppPalette& palette() const { return m_data.palette; }
    bool isDark() const { return m_data.isDark(); }

    // Replaces the theme and announces it when it differs.
    void setData(AppThemeData data);

    // Makes `root` a themed root: widgets below it (dialogs whose parent is below it
    // included) find this theme. Stock widgets take the theme's QPalette from the root;
    // a dialog or popup window gets it only with Qt::WA_WindowPropagation set.
    void attachTo(QWidget* root);
    // Makes this the application's theme: windows outside any themed root (dialogs
    // parented to the main window, popups, tool tips) and every stock control of the
    // process draw with it, and paletteOf answers it for them. Lasts while the theme
    // lives; a theme made the application's later takes over until it goes.
    void applyToApplication();
    // The application's theme, or none.
    static AppTheme* application();

    // The theme of the nearest themed root above or at the widget; outside every root,
    // the application's theme; none when there is neither.
    static AppTheme* of(const QWidget* widget);

signals:
    void changed();

private:
    AppThemeData m_data;
    QPointer<QWidget> m_root;
};

// The palette of the widget's themed root, else of the application's theme; darkPalette
// when there is neither.
const AppPalette& paletteOf(const QWidget* widget);
// True when the widget's theme is dark (also when there is none).
bool isDarkTheme(const QWidget* widget);

// Keeps a custom widget in step with its theme: it repaints when the theme of its
// root changes or when it moves under another root, and `onChange` (when given) runs
// first so the widget can re-derive what it caches from the palette. Stops with the widget.
void followTheme(QWidget* widget, std::function<void()> onChange = {});

} // namespace kestrovin
