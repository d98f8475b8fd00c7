#include "app/startup/StartUpFailureView.h"

#include "app/core/AppLog.h"
#include "app/core/SettingsStore.h"
#include "app/startup/UiBinding.h"
#include "app/startup/window/WindowPlacement.h"
#include "app/ui/kit/AppFonts.h"
#include "app/ui/kit/TypeScale.h"
#include "app/ui/shell/RootApp.h"
#include "engine/platform/SystemAppearance.h"
#include "engine/view/EngineView.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace kestrovin {

namespace {

// The saved settings when they can be read, else the defaults. Start-up may have failed
// on the very folder they live in.
QCoro::Task<AppSettings> settingsForFailureView()
{
    AppSettings settings;
    try {
        SettingsStore store;
        settings = co_await store.loadSettings();
    } catch (const std::exception&) {
        logDebug(QStringLiteral("[startup] no saved settings for the failure view"));
    }
    co_return settings;
}

QLabel* failureLabel(const QString& reason, const AppThemeData& theme)
{
    auto* label = new QLabel(QStringLiteral("Kestrovin could not start: %1").arg(reason));
    label->setObjectName(QStringLiteral("startUpFailure"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(40);
    label->setFont(typeFont(TypeRole::body));
    // The theme's background and text, not the window's stock grey.
    label->setPalette(theme.widgetPalette);
    label->setAutoFillBackground(true);
    return label;
}

} // namespace

QCoro::Task<> showStartUpFailure(QString reason)
{
    const AppSettings settings = co_await settingsForFailureView();
    EngineView* view = UiBinding::view();
    if (!view)
        co_return;
    registerAppFonts();
    const std::unique_ptr<SystemAppearance> appearance = SystemAppearance::create();
    const bool systemIsDark = appearance ? appearance->isDark() : true;
    view->setRootWidget(failureLabel(reason, RootApp::themeFor(settings.themeMode, systemIsDark)));
    // The host keeps its window hidden until window placement shows it; a start-up that
    // failed before (or in) that step shows it here, with the reason.
    QWidget* window = view->window();
    if (!window->isVisible())
        placeLikeTheMainWindow(window, settings.windowBounds);
    window->show();
}

void placeLikeTheMainWindow(QWidget* window, const std::optional<WindowBounds>& savedBounds)
{
    QList<DisplayArea> displays;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        displays.append(DisplayArea{WindowBounds{double(area.x()), double(area.y()), double(area.width()),
                                                 double(area.height())},
                                    screen == primary});
    }
    const std::optional<WindowBounds> placement = fitToDisplays(displays, savedBounds);
    if (!placement)
        return;
    // A window never shown has no frame yet: its size is its frame's.
    window->resize(qRound(placement->width), qRound(placement->height));
    window->move(qRound(placement->x), qRound(placement->y));
}

} // namespace kestrovin
