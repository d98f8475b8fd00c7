#include "app/startup/AppMain.h"

#include "app/core/AppLog.h"
#include "app/core/CrashReportClient.h"
#include "app/core/CrashReporting.h"
#include "app/core/InstallationIdStore.h"
#include "app/startup/RegisterServices.h"
#include "app/startup/StartUpFailureView.h"
#include "app/core/RootContainer.h"
#include "app/core/ServiceLocator.h"
#include "app/core/SettingsStore.h"
#include "app/startup/StartUpSteps.h"
#include "app/core/TracedError.h"
#include "app/ui/kit/AppFonts.h"
#include "app/ui/shell/AppRouter.h"
#include "app/ui/shell/AppShell.h"
#include "app/ui/shell/RootApp.h"
#include "engine/http/HttpsTrust.h"
#include "engine/platform/SystemAppearance.h"
#include "engine/view/EngineView.h"

#include <QEvent>
#include <QLabel>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

#include <optional>

namespace kestrovin {

QCoro::Task<> appMain()
{
    return appMain(StartUpSteps());
}

QCoro::Task<> appMain(StartUpSteps steps)
{
    // Logged before crash reporting exists, so these lines are never reported.
    const AppConfig config = steps.loadAppConfig();
    steps.initializeUiBinding();
    const AppSettings settings = co_await steps.loadStartUpSettings();
    const QString installationId = co_await steps.getStartUpInstallationId();
    // Not a coroutine itself: startApp copies the steps into its own frame.
    const StartUpSteps::StartApp start = [steps] { return startApp(steps); };
    co_await steps.startWithCrashReporting(start, settings.crashReportsEnabled, config.crashReportDsn, installationId);
}

namespace {

QCoro::Task<> runAppMainForEntry()
{
    std::exception_ptr error;
    try {
        co_await appMain();
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;
    logError(QStringLiteral("[startup] start-up failed"), error, stackTraceOf(error));
    co_await showStartUpFailure(describeError(error));
}

} // namespace

void launchAppMain()
{
    // Kept reachable for the whole process: start-up may still be waiting on a channel or
    // a file when the window closes and the process ends.
    static auto* running = new std::optional<QCoro::Task<>>();
    running->emplace(runAppMainForEntry());
}

bool crashReportingWanted(bool crashReportsEnabled, const QString& dsn)
{
    return crashReportsEnabled && !dsn.isEmpty();
}

QCoro::Task<> startWithCrashReporting(std::function<QCoro::Task<>()> startApp, bool crashReportsEnabled, QString dsn,
                                      QString installationId)
{
    if (!crashReportingWanted(crashReportsEnabled, dsn)) {
        co_await startApp();
        co_return;
    }
    const CrashReportClient::Configure configure = [dsn](CrashReportOptions& options) {
        configureCrashReporting(options, dsn);
    };
    const CrashReportClient::AppRunner runApp = [installationId, startApp] {
        return runAppWithCrashUser(installationId, startApp);
    };
    co_await CrashReportClient::start(configure, runApp);
}

namespace {

// Marked before the step starts, so that no request slips out ahead of it, and kept until
// it ends, even when start-up fails meanwhile.
QCoro::Task<CaTrustMode> whileTrustIsSetUp(std::function<QCoro::Task<CaTrustMode>()> setUpHttpsTrust)
{
    const HttpsTrust::SetUp settingUp;
    co_return co_await setUpHttpsTrust();
}

} // namespace

QCoro::Task<> startApp()
{
    return startApp(StartUpSteps());
}

QCoro::Task<> startApp(StartUpSteps steps)
{
    // The trust is built while the rest starts and the root paints; HTTPS requests sent
    // before it is in place wait for it. It logs its own outcome.
    QCoro::Task<CaTrustMode> trust = whileTrustIsSetUp(steps.setUpHttpsTrust);
    co_await steps.configureDependencies();
    const std::shared_ptr<SettingsStore> store = co_await steps.loadRegisteredSettings();
    co_await steps.setUpWindowPlacement(store);
    steps.runRootApp();
    co_await std::move(trust);
}

QCoro::Task<> configureDependencies()
{
    co_await registerServices(&serviceLocator());
}

void runRootApp()
{
    EngineView* view = UiBinding::view();
    if (!view) {
        logInfo(QStringLiteral("[startup] the window closed before the app could run"));
        return;
    }
    // The scope exists before the root view is built, so the view can read holders.
    auto* root = new RootApp(rootContainer(), SystemAppearance::create());
    // The shell frames every page for the rest of the run. It stands on the registered
    // services; without them the root stays bare rather than taking the window down.
    try {
        root->setContent(new AppShell(rootContainer(), appRouter()));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logError(QStringLiteral("[startup] the shell could not be built"), error, stackTraceOf(error));
    }
    view->setRootWidget(root);
    logDebug(QStringLiteral("[startup] root app handed to the engine"));
}

QCoro::Task<AppSettings> loadStartUpSettings()
{
    SettingsStore store;
    const AppSettings settings = co_await store.loadSettings();
    co_return settings;
}

QCoro::Task<QString> getStartUpInstallationId()
{
    InstallationIdStore store;
    const QString id = co_await store.getInstallationId();
    co_return id;
}

QCoro::Task<std::shared_ptr<SettingsStore>> loadRegisteredSettings()
{
    const std::shared_ptr<SettingsStore> store = serviceLocator().get<SettingsStore>();
    co_await store->loadSettings();
    co_return store;
}

namespace {

// Waits for the first paint of the widget it watches, then starts preparing the fonts on
// the next turn of the event loop.
class FontsAfterFirstPaint : public QObject {
public:
    explicit FontsAfterFirstPaint(QWidget* watched)
        : QObject(watched)
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [] { startPreparingFonts(); });
            deleteLater();
        }
        return false;
    }
};

} // namespace

void prepareFontsAfterFirstPaint(QWidget* placeholder)
{
    // A window kept hidden until start-up has placed it never paints the placeholder:
    // the fonts are then prepared on the next turn, while start-up waits.
    if (!placeholder->window()->isVisible()) {
        QTimer::singleShot(0, [] { startPreparingFonts(); });
        return;
    }
    new FontsAfterFirstPaint(placeholder);
}

namespace {

// The worker reaches the font database, which goes with the application object: the
// application waits for it before it quits, however soon after start that is.
QFuture<void>& fontWarming()
{
    static QFuture<void> warming;
    return warming;
}

void waitForFontWarming()
{
    fontWarming().waitForFinished();
}

} // namespace

void startPreparingFonts()
{
    registerAppFonts();
    auto* application = QCoreApplication::instance();
    if (!application || application->closingDown() || fontWarming().isRunning())
        return;
    static const bool joinsAtQuit = [application] {
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, &waitForFontWarming);
        return true;
    }();
    Q_UNUSED(joinsAtQuit);
    // The fonts are made here: their sizes follow the screen, which belongs to this thread.
    fontWarming() = QtConcurrent::run([fonts = typeRoleFonts()] { warmFonts(fonts); });
}

QWidget* createPlaceholderView()
{
    auto* placeholder = new QLabel(QStringLiteral("Kestrovin"));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setObjectName(QStringLiteral("appRoot"));
    return placeholder;
}

} // namespace kestrovin
