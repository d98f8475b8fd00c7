#include "app/ui/shell/RootApp.h"

#include "app/core/SettingsNotifier.h"
#include "app/ui/kit/AppFonts.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/KitStyle.h"
#include "app/ui/kit/StockButtonCursor.h"
#include "app/ui/kit/TexturedPanel.h"
#include "app/ui/kit/ToastLayer.h"
#include "engine/platform/SystemAppearance.h"
#include "engine/state/HolderWatcher.h"

#include <QApplication>
#include <QStyle>
#include <QVBoxLayout>

namespace kestrovin {

RootApp::RootApp(Container& container, std::unique_ptr<SystemAppearance> appearance, QWidget* parent)
    : QWidget(parent)
    , m_appearance(std::move(appearance))
{
    // The asset fonts are registered before the first text of the root is laid out.
    registerAppFonts();
    setObjectName(QStringLiteral("appRoot"));
    setWindowTitle(QString::fromLatin1(title));
    // Stock widgets (scroll bars, text fields, menus) draw with Fusion from the theme's
    // QPalette. It sits on this widget and, through the application's theme, on every
    // window outside it (dialogs parented to the main window, popups, tool tips).
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && !qobject_cast<KitStyle*>(QApplication::style()))
        QApplication::setStyle(new KitStyle);

    m_theme = new AppTheme(buildDarkTheme(), this);
    m_theme->attachTo(this);
    setPalette(m_theme->data().widgetPalette);
    m_theme->applyToApplication();
    new StockButtonCursor(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_background = new TexturedPanel(&AppPalette::background);
    layout->addWidget(m_background);
    m_toasts = new ToastLayer(this);

    if (m_appearance)
        connect(m_appearance.get(), &SystemAppearance::changed, this, [this] { applyTheme(); });
    m_watcher = new HolderWatcher(container, [this] { refreshFromSettings(); }, this);
    m_watcher->refreshNow();
}

RootApp::~RootApp()
{
    // Widgets below read the theme while they go; the theme goes last.
    delete m_watcher;
    delete m_background;
    delete m_toasts;
}

void RootApp::setContent(QWidget* content)
{
    m_background->setContent(content);
    m_toasts->raise();
}

AppThemeData RootApp::themeFor(ThemeMode mode, bool systemIsDark)
{
    switch (mode) {
    case ThemeMode::light:
        return buildLightTheme();
    case ThemeMode::dark:
        return buildDarkTheme();
    case ThemeMode::system:
        break;
    }
    return systemIsDark ? buildDarkTheme() : buildLightTheme();
}

void RootApp::refreshFromSettings()
{
    m_themeMode = m_watcher->watch(settingsProvider).themeMode;
    applyTheme();
}

void RootApp::applyTheme()
{
    AppThemeData data = themeFor(m_themeMode, m_appearance ? m_appearance->isDark() : true);
    if (data == m_theme->data())
        return;
    // The QPalette first, so stock widgets and dialogs have it when the custom widgets
    // hear of the change.
    setPalette(data.widgetPalette);
    m_theme->setData(std::move(data));
}

void RootApp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (window() != this)
        window()->setWindowTitle(QString::fromLatin1(title));
}

void RootApp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_toasts->setGeometry(rect());
}

} // namespace kestrovin
