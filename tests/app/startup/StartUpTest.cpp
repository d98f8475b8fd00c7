/*
 * Tests the start-up sequence run by appMain and startApp. It first uses FakeSteps, which record
 * each step and can be made to throw, and then uses the real steps in RealStartUp against fake
 * standard directories, a fake crash endpoint and a fake app-version answer. The cases check step
 * order and what each step hands to the next, and that a failing step ends the sequence. They also
 * check that the HTTPS trust is built beside the later steps while requests wait for it, and when
 * crash reporting wraps the app. The rest cover how settings files turn reporting on or off and
 * how the root app or a start-up failure reaches the view attached through UiBinding. Fixtures
 * reset the process-wide state they touch, such as the service locator, HttpsTrust, crash
 * reporting and the environment, at both ends.
 */
#include "app/core/AppConfig.h"
#include "app/core/AppLog.h"
#include "app/startup/AppMain.h"
#include "app/core/AppVersion.h"
#include "app/core/CrashReportClient.h"
#include "app/core/CrashReporting.h"
#include "app/core/InstallationIdStore.h"
#include "app/core/JsonRead.h"
#include "app/core/ProcessEnvironment.h"
#include "app/core/RootContainer.h"
#include "app/core/ServiceLocator.h"
#include "app/core/SettingsStore.h"
#include "app/startup/StartUpFailureView.h"
#include "app/startup/StartUpSteps.h"
#include "app/core/TracedError.h"
#include "app/startup/UiBinding.h"
#include "app/ui/kit/AppPalette.h"
#include "app/ui/shell/RootApp.h"
#include "engine/async/KeptAlive.h"
#include "engine/channels/ChannelNames.h"
#include "engine/channels/ChannelRegistry.h"
#include "engine/channels/MethodChannel.h"
#include "engine/http/HttpsTrust.h"
#include "engine/state/Container.h"
#include "engine/view/EngineView.h"
#include "tests/app/core/FakeCrashEndpoint.h"
#include "engine/http/HttpClient.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/FakeStandardDirs.h"
#include "tests/support/TestCertificateAuthority.h"
#include "tests/app/core/TestFiles.h"
#include "tests/support/Await.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QPromise>
#include <QJsonArray>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace kestrovin;
using kestrovin::test::await;
using kestrovin::test::spinUntil;

namespace {

// This is the order appMain must call the steps in. The failure test indexes into it and relies on
// runRootApp coming last.
const QStringList everyStep{
    "loadAppConfig",        "initializeUiBinding",   "loadStartUpSettings",    "getStartUpInstallationId",
    "startWithCrashReporting", "setUpHttpsTrust",    "configureDependencies",  "loadRegisteredSettings",
    "setUpWindowPlacement", "runRootApp",
};

// Steps that only note that they ran, each after a turn of the event loop, and fail
// when the test names them.
struct FakeSteps {
    // Every step name entered, in the order entered, including the one that throws.
    QStringList calls;
    // Name of the step that throws when entered; left empty, no step fails.
    QString failing;
    AppSettings startUpSettings;
    std::shared_ptr<SettingsStore> registeredStore = std::make_shared<SettingsStore>();
    // The store that setUpWindowPlacement received, compared with registeredStore to show that the
    // registered store is handed on.
    std::shared_ptr<SettingsStore> placedStore;
    QStringList crashCall; // enabled, dsn and id as given

    // The name is recorded before the throw, so the failing step itself appears in calls.
    void enter(const QString& name)
    {
        calls << name;
        if (name == failing)
            throw TracedError(name + QStringLiteral(" failed"));
    }

    // Sleeps 1 ms before recording, so each asynchronous step finishes on a later turn of the
    // event loop. The recorded order then comes from what appMain awaits, not from when it calls.
    template<typename T>
    static QCoro::Task<T> later(FakeSteps* fakes, QString name, T value)
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        fakes->enter(name);
        co_return T(value);
    }

    // Like later, but records nothing. setUpHttpsTrust records its name at its start instead,
    // because it runs beside the steps after it.
    template<typename T>
    static QCoro::Task<T> soon(T value)
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return T(value);
    }

    static QCoro::Task<> laterDone(FakeSteps* fakes, QString name)
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        fakes->enter(name);
    }

    StartUpSteps steps()
    {
        StartUpSteps steps;
        // This DSN must reach startWithCrashReporting unchanged; the first test compares it
        // character for character.
        steps.loadAppConfig = [this] {
            enter("loadAppConfig");
            return AppConfig{"", "https://0123456789abcdef0123456789abcdef@ingest.example/7", "https://content"};
        };
        steps.initializeUiBinding = [this] { enter("initializeUiBinding"); };
        steps.loadStartUpSettings = [this] { return later(this, "loadStartUpSettings", startUpSettings); };
        steps.getStartUpInstallationId = [this] { return later(this, "getStartUpInstallationId", QString("id-1")); };
        // Calls startApp directly, so the rest of start-up runs without any crash client, and
        // records the three arguments as strings.
        steps.startWithCrashReporting = [this](StartUpSteps::StartApp startApp, bool enabled, QString dsn,
                                               QString id) {
            enter("startWithCrashReporting");
            crashCall = {enabled ? "true" : "false", dsn, id};
            return startApp();
        };
        // Noted when it starts: it runs beside the steps after it.
        steps.setUpHttpsTrust = [this] {
            enter("setUpHttpsTrust");
            return soon(CaTrustMode::bundleOnly);
        };
        steps.configureDependencies = [this] { return laterDone(this, "configureDependencies"); };
        steps.loadRegisteredSettings = [this] { return later(this, "loadRegisteredSettings", registeredStore); };
        steps.setUpWindowPlacement = [this](std::shared_ptr<SettingsStore> store) {
            placedStore = store;
            return laterDone(this, "setUpWindowPlacement");
        };
        steps.runRootApp = [this] { enter("runRootApp"); };
        return steps;
    }
};

} // namespace

TEST(StartUp, RunsEveryStepInOrderAndHandsOnWhatEarlierStepsFound)
{
    FakeSteps fakes;
    fakes.startUpSettings.crashReportsEnabled = false;
    // With reports off in the start-up settings, startWithCrashReporting must get "false", the
    // config's DSN and the id from getStartUpInstallationId, in that order.
    await(appMain(fakes.steps()));

    EXPECT_EQ(fakes.calls, everyStep);
    EXPECT_EQ(fakes.crashCall,
              (QStringList{"false", "https://0123456789abcdef0123456789abcdef@ingest.example/7", "id-1"}));
    EXPECT_EQ(fakes.placedStore, fakes.registeredStore);
}

TEST(StartUp, AFailingStepEndsStartUpThereAndTheRootAppNeverRuns)
{
    // Makes each step except runRootApp fail in turn, since the last step has nothing after it to
    // stop.
    for (qsizetype i = 0; i + 1 < everyStep.size(); ++i) {
        FakeSteps fakes;
        fakes.failing = everyStep[i];
        try {
            await(appMain(fakes.steps()));
            // Reaching this line means appMain completed even though a step threw.
            ADD_FAILURE() << "start-up went on after " << everyStep[i].toStdString();
        } catch (const TracedError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), everyStep[i] + " failed");
        }
        // The trust is built beside the rest, so its failure surfaces once the root runs.
        EXPECT_EQ(fakes.calls, everyStep[i] == "setUpHttpsTrust" ? everyStep : everyStep.mid(0, i + 1));
    }
}

namespace {

// Installs the test CA as the trust once the test says the bundle is read.
QCoro::Task<CaTrustMode> trustOnceRead(QFuture<void> read)
{
    co_await read;
    // Trusts only the test CA, without platform roots, which is enough for the fake HTTPS server.
    HttpsTrust::install(HttpsTrust::fromCertificates({test::TestCertificateAuthority::shared().caCertificate()}, false));
    co_return CaTrustMode::bundleOnly;
}

} // namespace

TEST(StartUp, TheRootIsHandedOverWhileTheTrustIsBuiltAndARequestMeanwhileWaitsForIt)
{
    HttpsTrust::uninstall();
    test::FakeHttpServer server(test::FakeHttpServer::Scheme::https);
    server.on("GET", "/ping", test::FakeHttpAnswer::json(R"({"ok":true})"));
    HttpClient client(server.baseUrl());
    // The promise is started but left unfinished, so trustOnceRead stays suspended until
    // bundleRead.finish() further down.
    QPromise<void> bundleRead;
    bundleRead.start();

    FakeSteps fakes;
    StartUpSteps steps = fakes.steps();
    // The fake trust step is swapped for one that waits on the promise, so the test decides when
    // the trust arrives.
    steps.setUpHttpsTrust = [read = bundleRead.future()] { return trustOnceRead(read); };
    std::optional<bool> trustedAtRoot;
    std::optional<QCoro::Task<HttpResponse>> request;
    // Captures by reference. It records whether a trust was installed when the root ran, then
    // sends a request while none is.
    steps.runRootApp = [&] {
        trustedAtRoot = HttpsTrust::installed().has_value();
        request.emplace(client.send(HttpRequest::get(QStringLiteral("/ping"))));
    };
    QCoro::Task<> starting = startApp(steps);
    // Spins the loop until runRootApp has sent its request; the trust step is still waiting on the
    // promise at this point.
    ASSERT_TRUE(spinUntil([&] { return request.has_value(); }));
    EXPECT_FALSE(*trustedAtRoot) << "the root came before the trust";
    // Settling is true while the trust step is pending and false once start-up has completed, as
    // checked further down.
    EXPECT_TRUE(HttpsTrust::settling());
    // The loop runs 100 ms with no request reaching the server, showing that the client holds the
    // request until the trust is settled.
    spinUntil([] { return false; }, 100);
    EXPECT_TRUE(server.requests().isEmpty());

    bundleRead.finish();
    // The held request completes only after the promise is finished. It gets 200 because the
    // installed trust now includes the test CA.
    EXPECT_EQ(await(std::move(*request)).status, 200) << "sent under the bundle's trust";
    await(std::move(starting));
    EXPECT_FALSE(HttpsTrust::settling());
    // Leaves no installed trust behind for later tests.
    HttpsTrust::uninstall();
}

TEST(StartUp, CrashReportingIsWantedOnlyWhenEnabledWithAKey)
{
    struct Row {
        bool enabled;
        QString dsn;
        bool wanted;
    };
    // Reporting is wanted only when it is enabled and the DSN is non-empty. Each of the other
    // three combinations gives false.
    for (const Row& row : {Row{true, "https://k@host/1", true}, Row{true, "", false},
                           Row{false, "https://k@host/1", false}, Row{false, "", false}}) {
        EXPECT_EQ(crashReportingWanted(row.enabled, row.dsn), row.wanted) << row.enabled << row.dsn.toStdString();
    }
}

namespace {

class CrashPath : public ::testing::Test {
protected:
    // Stops any crash client a case left running, including when an assertion ended the case
    // early.
    void TearDown() override { await(stopCrashReporting()); }
    test::FakeCrashEndpoint endpoint;
};

} // namespace

TEST_F(CrashPath, StartAppRunsInsideTheClientOnlyWhenReportingIsWanted)
{
    struct Row {
        const char* name;
        bool enabled;
        bool withKey;
        bool reports;
    };
    for (const Row& row : {Row{"reporting", true, true, true}, Row{"switched off", false, true, false},
                           Row{"no key", true, false, false}}) {
        // Requests are counted before each row, so events sent by earlier rows are not mistaken
        // for this row's.
        const qsizetype before = endpoint.requests().size();
        bool ranInsideClient = false;
        int runs = 0;
        const StartUpSteps::StartApp startApp = keptAlive([&]() -> QCoro::Task<> {
            ++runs;
            ranInsideClient = CrashReportClient::isRunning();
            // An error logged while inside the client is what becomes the reported event when
            // reporting is on.
            logError(QStringLiteral("[test] a failure during start-up"));
            co_return;
        });
        // The key is the endpoint's DSN or an empty string, so the "no key" row goes through the
        // empty-DSN case of crashReportingWanted.
        await(startWithCrashReporting(startApp, row.enabled, row.withKey ? endpoint.dsn() : QString(), "id-7"));
        EXPECT_EQ(runs, 1) << row.name;
        EXPECT_EQ(ranInsideClient, row.reports) << row.name;
        if (row.reports) {
            ASSERT_TRUE(spinUntil([&] { return endpoint.requests().size() > before; })) << row.name;
            const QJsonObject event = endpoint.requests().constLast().event();
            // The installation id passed in comes back as the event's user id.
            EXPECT_EQ(event["user"].toObject(), (QJsonObject{{"id", "id-7"}}));
            EXPECT_EQ(event["environment"].toString(), "production");
            EXPECT_EQ(event["exception"]["values"][0]["value"].toString(), "[test] a failure during start-up");
        } else {
            // Gives an unwanted report 100 ms to arrive before checking that none did.
            spinUntil([] { return false; }, 100);
            EXPECT_EQ(endpoint.requests().size(), before) << row.name;
        }
        // Stopped after each row, so the next row starts with no client running.
        await(stopCrashReporting());
    }
}

TEST_F(CrashPath, AFailureOfStartAppLeavesTheStartWithItsError)
{
    // The co_return makes the lambda a coroutine, so the throw happens inside the task and is not
    // raised at the call.
    const StartUpSteps::StartApp failing = []() -> QCoro::Task<> {
        throw TracedError(QStringLiteral("window control unavailable"));
        co_return;
    };
    // Whether reporting is on or off, the TracedError from startApp comes out of
    // startWithCrashReporting unchanged in type.
    EXPECT_THROW(await(startWithCrashReporting(failing, true, endpoint.dsn(), "id")), TracedError);
    EXPECT_THROW(await(startWithCrashReporting(failing, false, endpoint.dsn(), "id")), TracedError);
}

namespace {

// The real sequence, apart from the engine view (there is none in a test) and the steps
// that need the window.
class RealStartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared locator and trust are reset, so the real steps register into an empty locator
        // and install trust from nothing.
        serviceLocator().resetForTests();
        HttpsTrust::uninstall();
        const QString channel = QString::fromLatin1(channels::appVersion);
        MethodTable table;
        table.onSync("getVersionInfo", [](const MethodCall&) {
            return QVariantMap{{"version", "3.1.0"}, {"buildNumber", "12"}};
        });
        // Registers the version handler on the existing global registry, which then answers
        // version 3.1.0, build 12.
        ChannelRegistry::instance()->registrarFor("AppVersion")->setMethodHandler(channel, table.handler(channel));
    }
    void TearDown() override
    {
        await(stopCrashReporting());
        HttpsTrust::uninstall();
        serviceLocator().resetForTests();
    }

    StartUpSteps steps()
    {
        StartUpSteps steps;
        steps.initializeUiBinding = [] {};
        // Records the store it is given instead of placing a window.
        steps.setUpWindowPlacement = keptAlive([this](std::shared_ptr<SettingsStore> store) -> QCoro::Task<> {
            placedStore = store;
            co_return;
        });
        // Stands for the session service, which makes the registry's configuration.
        steps.runRootApp = [this] { rootAppConfig = *serviceLocator().get<AppConfig>(); };
        return steps;
    }

    test::FakeStandardDirs dirs;
    test::FakeCrashEndpoint endpoint;
    std::shared_ptr<SettingsStore> placedStore;
    std::optional<AppConfig> rootAppConfig;
};

} // namespace

TEST_F(RealStartUp, ReadsConfigurationAndSettingsTwiceAndReportsOnlyTheSecondConfigLine)
{
    // A dark theme in the file lets the test show that the placed store was read from disk and not
    // built from defaults.
    test::writeRaw(dirs.file("settings.json"), R"({"themeMode":"dark"})");
    ScopedProcessEnvironment environment({{"STEAM_WEB_API_KEY", "0123"}, {"CRASH_REPORT_DSN", endpoint.dsn()}});
    auto sink = std::make_shared<CapturingLogSink>();
    LogSinkRegistration capture(sink);

    await(appMain(steps()));

    const QStringList configLines = sink->messages(LogLevel::error).filter("[config]");
    // Two "[config]" lines are logged, one when each of the two configuration reads happens. The
    // checks below show that only one of them reaches the endpoint.
    EXPECT_EQ(configLines.size(), 2);
    ASSERT_TRUE(spinUntil([&] { return !endpoint.requests().isEmpty(); }));
    // Waits a further 100 ms, so a second event, had one been sent, would be counted.
    spinUntil([] { return false; }, 100);
    ASSERT_EQ(endpoint.requests().size(), 1);
    const QJsonObject event = endpoint.requests()[0].event();
    EXPECT_TRUE(event["exception"]["values"][0]["value"].toString().startsWith("[config] "));
    // The event's user id must equal the installation id that start-up stored on disk.
    const auto storedId = await(InstallationIdStore::readInstallationId());
    ASSERT_TRUE(storedId);
    EXPECT_EQ(event["user"].toObject(), (QJsonObject{{"id", *storedId}}));

    ASSERT_TRUE(placedStore);
    EXPECT_EQ(placedStore, serviceLocator().get<SettingsStore>());
    EXPECT_EQ(placedStore->current().themeMode, ThemeMode::dark);
    EXPECT_TRUE(serviceLocator().isMade<AppVersion>());
    ASSERT_TRUE(rootAppConfig);
    EXPECT_EQ(rootAppConfig->crashReportDsn, endpoint.dsn());
    EXPECT_TRUE(HttpsTrust::installed()) << "the bundle beside the test program is trusted";
}

TEST_F(RealStartUp, SettingsThatTurnReportsOffStartTheAppDirectly)
{
    // A damaged file still says no: a fault elsewhere in it, or a file that does not
    // read at all, never turns reports on.
    const QByteArray files[] = {
        R"({"crashReportsEnabled":false})",
        R"({"crashReportsEnabled":false,"hideGuaranteed":"no"})",
        R"({"crashReportsEnabled":fal)",
    };
    // All three files must give reports off: a plain false, a false beside an invalid field, and a
    // truncated file that does not parse.
    for (const QByteArray& file : files) {
        test::writeRaw(dirs.file("settings.json"), file);
        ScopedProcessEnvironment environment({{"STEAM_WEB_API_KEY", "0123"}, {"CRASH_REPORT_DSN", endpoint.dsn()}});
        bool reportingDuringStart = true;
        StartUpSteps quiet = steps();
        // The trust step is replaced so it finishes at once with platformOnly and reads no bundle.
        quiet.setUpHttpsTrust = []() -> QCoro::Task<CaTrustMode> { co_return CaTrustMode::platformOnly; };
        quiet.runRootApp = [&] {
            reportingDuringStart = CrashReportClient::isRunning();
            serviceLocator().get<AppConfig>();
        };
        await(appMain(quiet));
        EXPECT_FALSE(reportingDuringStart) << file.constData();
        spinUntil([] { return false; }, 100);
        EXPECT_TRUE(endpoint.requests().isEmpty()) << file.constData();
        ASSERT_TRUE(serviceLocator().isRegistered<SettingsStore>());
        EXPECT_FALSE(serviceLocator().get<SettingsStore>()->current().crashReportsEnabled) << file.constData();
        // Reset between files, so each run registers a fresh SettingsStore that reads the new
        // file.
        serviceLocator().resetForTests();
    }
}

TEST_F(RealStartUp, ASettingsFileNeitherLoadReadsIsLeftInPlaceTillTheFirstSaveMovesItAside)
{
    // Settings that ask for crash reports, padded past the size no real file reaches:
    // neither load reads it, so both give the defaults with reports off, and neither
    // moves it. The registered store's first save keeps it aside, whole, then writes.
    const QString path = dirs.file("settings.json");
    const QByteArray head = R"({"themeMode":"dark","crashReportsEnabled":true})";
    // Pads with spaces to exactly one byte over settingsFileSizeLimit: head plus (limit + 1 - head
    // size) spaces.
    ASSERT_TRUE(test::writeRaw(path, head + QByteArray(SettingsStore::settingsFileSizeLimit + 1 - head.size(), ' ')));
    const QByteArray original = test::readAll(path);
    using test::inodeOf;
    // The inode identifies the file itself. A rename to .bad keeps it, while a copy would have a
    // new one.
    const std::optional<ino_t> inode = inodeOf(path);
    ScopedProcessEnvironment environment({{"CRASH_REPORT_DSN", endpoint.dsn()}});
    bool reportingDuringStart = true;
    StartUpSteps quiet = steps();
    quiet.setUpHttpsTrust = []() -> QCoro::Task<CaTrustMode> { co_return CaTrustMode::platformOnly; };
    quiet.runRootApp = [&] { reportingDuringStart = CrashReportClient::isRunning(); };
    await(appMain(quiet));

    EXPECT_FALSE(reportingDuringStart);
    ASSERT_TRUE(placedStore);
    // Defaults with reports off: the dark theme and the reports-on flag in the oversized file were
    // not read.
    EXPECT_EQ(placedStore->current(), copyWithSettings(AppSettings(), {.crashReportsEnabled = false}));
    EXPECT_EQ(inodeOf(path), inode) << "a load moved it";
    EXPECT_FALSE(QFile::exists(path + ".bad"));

    // saveSettings returns a QFuture. The coroutine lambda called at once turns it into a task
    // that await can drive.
    await([](QFuture<void> saving) -> QCoro::Task<> { co_await saving; }(placedStore->saveSettings(
        copyWithSettings(placedStore->current(), {.themeMode = ThemeMode::light}))));
    // The original inode now sits at .bad with its bytes unchanged, so the file was moved aside,
    // not copied.
    EXPECT_EQ(inodeOf(path + ".bad"), inode);
    EXPECT_EQ(test::readAll(path + ".bad"), original);
    // The new file holds only the saved change applied to defaults: light theme, reports off.
    EXPECT_EQ(settingsFromJson(json::parseObject(test::readAll(path))),
              copyWithSettings(AppSettings(), {.themeMode = ThemeMode::light, .crashReportsEnabled = false}));
}

TEST_F(RealStartUp, AnUnusableSupportFolderStopsStartUpBeforeTheRootApp)
{
    // Makes the support folder unusable, so settings cannot be loaded.
    dirs.blockFolderWithFile();
    EXPECT_ANY_THROW(await(appMain(steps())));
    // Neither runRootApp nor setUpWindowPlacement ran before start-up stopped.
    EXPECT_FALSE(rootAppConfig);
    EXPECT_FALSE(placedStore);
}

TEST(RootApp, IsHandedToTheAttachedViewInsideTheRootScope)
{
    // The library path does not exist. The test needs only the view's root widget and channels,
    // not anything the library would load.
    EngineView view(QStringLiteral("/nonexistent/libkestrovin-app.so"));
    UiBinding::attach(&view);
    UiBinding::ensureInitialized();
    // Attaching and initializing make the view's channels the process-wide registry.
    EXPECT_EQ(ChannelRegistry::instance(), view.channels());

    runRootApp();
    auto* root = qobject_cast<kestrovin::RootApp*>(view.rootWidget());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->windowTitle(), "Kestrovin");
    // rootContainer returns the same object on every call.
    EXPECT_EQ(&rootContainer(), &rootContainer());

    UiBinding::detachForTests();
    // Once the view is detached, ensureInitialized throws std::logic_error.
    EXPECT_THROW(UiBinding::ensureInitialized(), std::logic_error);
    runRootApp(); // no view any more: nothing to hand over, and no crash
}

TEST(RootApp, AStartUpFailureIsLoggedAndShownInTheView)
{
    EngineView view(QStringLiteral("/nonexistent/libkestrovin-app.so"));
    UiBinding::attach(&view);
    auto sink = std::make_shared<CapturingLogSink>();
    LogSinkRegistration capture(sink);

    // The view first fails to load its (missing) library and says so; start-up then
    // replaces that with its own failure.
    ASSERT_TRUE(spinUntil([&] { return !view.loadError().isEmpty(); }));
    // The view's channels answer no standard-directories call: settings cannot be loaded.
    launchAppMain();
    // launchAppMain is started but not awaited, so the test waits for start-up's failure line to
    // appear in the log.
    ASSERT_TRUE(spinUntil([&] { return sink->messages(LogLevel::error).contains("[startup] start-up failed"); }));
    auto* shown = qobject_cast<QLabel*>(view.rootWidget());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->text().startsWith("Kestrovin could not start: ")) << shown->text().toStdString();
    // The label shows start-up's own failure; the view's earlier load error is no longer part of
    // it.
    EXPECT_FALSE(shown->text().contains(view.loadError())) << shown->text().toStdString();
    UiBinding::detachForTests();
}

TEST(StartUpFailure, ShowsWhereTheMainWindowWouldGoInTheSavedTheme)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The default size is 1280x720 capped to the available area and centred in it. On a 1920x1080
    // area at (0,0) that gives the frame (320, 180, 1280, 720).
    const QSize defaultSize(qMin(screen.width(), 1280), qMin(screen.height(), 720));
    const QRect defaultFrame(screen.x() + (screen.width() - defaultSize.width()) / 2,
                             screen.y() + (screen.height() - defaultSize.height()) / 2, defaultSize.width(),
                             defaultSize.height());
    struct Row {
        const char* name;
        QByteArray settings; // none: no file
        const char* desktop;
        QRect frame;
        const AppPalette* palette;
    };
    // A saved place that is on a display is used, and a saved theme beats the desktop's. With
    // nothing saved, the desktop's theme decides. A saved place off every display falls back to
    // the default frame.
    const Row rows[] = {
        {"saved place, light chosen", R"({"themeMode":"light","windowBounds":{"x":120,"y":90,"width":520,"height":380}})",
         "dark", QRect(120, 90, 520, 380), &lightPalette},
        {"nothing saved, dark desktop", {}, "dark", defaultFrame, &darkPalette},
        {"saved place off every display, light desktop", R"({"windowBounds":{"x":9000,"y":9000,"width":400,"height":300}})",
         "light", defaultFrame, &lightPalette},
    };
    // The appearance variable is saved so that it can be restored after the loop, or unset again
    // if it was not set before.
    const QByteArray desktopBefore = qgetenv("KESTROVIN_APPEARANCE");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qputenv("KESTROVIN_APPEARANCE", row.desktop);
        // As the host makes it: its own size, hidden until start-up places it.
        QMainWindow window;
        // Allocated with new because the window takes ownership of it as its central widget.
        auto* view = new EngineView(QStringLiteral("/nonexistent/libkestrovin-app.so"));
        window.setCentralWidget(view);
        window.resize(1280, 720);
        UiBinding::attach(view);
        test::FakeStandardDirs dirs; // after the view, whose channels it replaces
        if (!row.settings.isEmpty()) {
            ASSERT_TRUE(test::writeRaw(dirs.file(QStringLiteral("settings.json")), row.settings));
        }

        await(showStartUpFailure(QStringLiteral("the disk went away")));
        EXPECT_TRUE(window.isVisible());
        // Placed before it is first shown, when it has no frame yet: its corner at the
        // place, its size the window's (as window placement's own first placement).
        EXPECT_EQ(window.frameGeometry().topLeft(), row.frame.topLeft());
        EXPECT_EQ(window.size(), row.frame.size());
        auto* shown = qobject_cast<QLabel*>(view->rootWidget());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text(), QStringLiteral("Kestrovin could not start: the disk went away"));
        // Pixel (2,2) of the rendered label checks that the background is painted in the expected
        // palette.
        const QImage image = shown->grab().toImage();
        EXPECT_EQ(image.pixelColor(2, 2), row.palette->background);
        EXPECT_EQ(shown->palette().color(QPalette::WindowText), row.palette->textPrimary);
        UiBinding::detachForTests();
    }
    if (desktopBefore.isNull())
        qunsetenv("KESTROVIN_APPEARANCE");
    else
        qputenv("KESTROVIN_APPEARANCE", desktopBefore);
}
