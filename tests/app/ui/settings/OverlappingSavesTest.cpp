/*
 * Checks two overlapping settings saves, made by clicking the real settings page inside the full
 * shell, against every mix of write failures. The store holds its first write and fails the turns
 * each row names. Once the gate opens, the test compares the saved file, the switch, the
 * hidden-buckets provider, the page palette and the error log with the row. ArrangedSettingsPage
 * builds the page the way the program does and tears it down in a fixed order.
 */
#include "app/core/AppLog.h"
#include "app/core/JsonRead.h"
#include "app/core/ServiceLocator.h"
#include "app/core/SettingsNotifier.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/ui/game/HiddenTriageBuckets.h"
#include "app/ui/kit/AppNavigation.h"
#include "app/ui/kit/AppRoute.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/ChoiceChip.h"
#include "app/ui/kit/ChoiceGroup.h"
#include "app/ui/kit/LabeledSettingRow.h"
#include "app/ui/kit/ToggleSwitch.h"
#include "app/ui/settings/SettingsPage.h"
#include "app/ui/shell/AppShell.h"
#include "app/ui/shell/RootApp.h"
#include "engine/view/EngineView.h"
#include "tests/app/core/TestFiles.h"
#include "tests/app/core/WriteTurnStore.h"
#include "tests/app/ui/shell/ShellFixture.h"
#include "tests/support/Await.h"
#include "tests/support/FakeStandardDirs.h"
#include "tests/support/FakeSystemAppearance.h"

#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// The settings page where the program puts it: main window, engine view, root app,
// shell, page; the settings saved through a store whose writes the test fails.
class ArrangedSettingsPage {
public:
    explicit ArrangedSettingsPage(std::shared_ptr<WriteTurnStore> store)
        : m_store(std::move(store))
    {
        // Started here and finished only in the destructor, so whatever awaits it stays pending
        // while the page lives.
        m_script->never->start();
        Overrides overrides = ShellTest::overridesFor(m_script, m_source);
        overrides.add(steamIdSourceProvider, ValueProvider<SteamIdSource>([](Ref) { return SteamIdSource::autoDetected; }))
            .add(steamIdProvider, ValueProvider<QString>([](Ref) { return QStringLiteral("76561197960265729"); }));
        container = std::make_unique<Container>(std::move(overrides));
        // The path points at no library. Waiting for loadError means the view has finished trying
        // to load it before the widget tree is attached.
        auto* view = new EngineView(QStringLiteral("/nonexistent/libkestrovin-app.so"));
        m_window->setCentralWidget(view);
        spinUntil([&] { return !view->loadError().isEmpty(); });
        // Only the settings route builds a real page; any other route gets an empty widget.
        m_router.reset(createAppRouter([this](AppRoute route) -> QWidget* {
            if (route == AppRoute::settings)
                return new SettingsPage(*container);
            return new QWidget;
        }));
        root = new RootApp(*container, std::make_unique<FakeSystemAppearance>(true));
        root->setContent(new AppShell(*container, *m_router));
        view->setRootWidget(root);
        m_router->push(pathOf(AppRoute::settings));
        m_window->resize(1280, 800);
        m_window->show();
        // page() stays null until the router shows a SettingsPage, so this waits for the push
        // above to take effect.
        spinUntil([&] { return page() != nullptr; });
        drainEvents();
    }
    // The window goes first, then the router, and only then is the promise finished, while
    // m_script still exists.
    ~ArrangedSettingsPage()
    {
        m_window.reset();
        m_router.reset();
        m_script->never->finish();
    }

    // qobject_cast yields null whenever the current page is not a SettingsPage.
    SettingsPage* page() const { return qobject_cast<SettingsPage*>(m_router->currentPage()); }
    PreferencesSection* preferences() const { return page()->preferencesSection(); }

    std::unique_ptr<Container> container;
    RootApp* root = nullptr;

private:
    std::shared_ptr<WriteTurnStore> m_store;
    VirtualClock m_clock;
    // Declared after m_clock so that it installs a clock that is already built.
    ClockOverride m_clockOverride{m_clock};
    std::shared_ptr<ShellScript> m_script = std::make_shared<ShellScript>();
    std::shared_ptr<FakeContentSource> m_source = std::make_shared<FakeContentSource>();
    std::unique_ptr<Router> m_router;
    std::unique_ptr<QMainWindow> m_window = std::make_unique<QMainWindow>();
};

} // namespace

TEST(OverlappingSettingsSaves, TheSwitchTheFileTheBucketsAndTheLogAgree)
{
    // "Hide guaranteed" is switched on (save A); while it is being written, "Light" is
    // chosen (save B, which carries the switch).
    struct Row {
        const char* name;
        QSet<int> failingTurns;
        bool hide;
        ThemeMode theme;
        const AppPalette* palette;
        QStringList errors;
    };
    const QString takenBack = QStringLiteral("[settings] save rejected → change taken back");
    const QString leftToNewer = QStringLiteral("[settings] save rejected → left to the newer change");
    // Turn 0 is save A and turn 1 is save B. If A fails and B succeeds, B's values reach disk,
    // carrying A's switch. If B fails, the file keeps what A wrote, so the theme stays system
    // (dark palette here). If both fail, the defaults come back. Each failure logs once, A's
    // first.
    const Row rows[] = {
        {"A fails, B succeeds", {0}, true, ThemeMode::light, &lightPalette, {leftToNewer}},
        {"A succeeds, B fails", {1}, true, ThemeMode::system, &darkPalette, {takenBack}},
        {"both fail", {0, 1}, false, ThemeMode::system, &darkPalette, {leftToNewer, takenBack}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Reset before and after each row so the store registered below is the only one in the
        // locator.
        serviceLocator().resetForTests();
        FakeStandardDirs dirs;
        auto store = std::make_shared<WriteTurnStore>();
        await(store->loadSettings());
        // Writes default settings first, so settings.json exists with known values before the page
        // reads it.
        await([](std::shared_ptr<WriteTurnStore> saving) -> QCoro::Task<> {
            co_await saving->saveSettings(AppSettings());
        }(store));
        serviceLocator().registerInstance<SettingsStore>(store, QStringLiteral("SettingsStore"));
        ArrangedSettingsPage arranged(store);
        ASSERT_TRUE(arranged.page());
        PreferencesSection* preferences = arranged.preferences();
        auto sink = std::make_shared<CapturingLogSink>();
        LogSinkRegistration capture(sink);

        // The Playing-now list has read the hidden buckets before (once per run).
        ASSERT_FALSE(arranged.container->read(hiddenTriageBucketsProvider).contains(TriageBucket::guaranteed));
        // Holding the first write, with the chosen turns set to fail, lets save B start while save
        // A is still pending.
        store->holdFirstWrite(row.failingTurns);
        LabeledSettingRow* hideRow = preferences->hideGuaranteedRow();
        QTest::mouseClick(hideRow, Qt::LeftButton, {}, hideRow->rect().center());
        ChoiceChip* light = preferences->themeChoices()->chips()[1];
        QTest::mouseClick(light, Qt::LeftButton, {}, light->rect().center());
        drainEvents(2);
        // The switch shows the new value at once, before any write has ended.
        EXPECT_TRUE(preferences->hideGuaranteedSwitch()->value()) << "shown before the writes end";
        store->openGate();
        // Both saves must have ended, whether they succeeded or failed, before the outcome is
        // read. The extra drain lets rollbacks and log messages settle.
        ASSERT_TRUE(spinUntil([&] { return store->ended == 2; }));
        drainEvents(12);

        const AppSettings written = settingsFromJson(json::parseObject(readAll(dirs.file(QStringLiteral("settings.json")))));
        EXPECT_EQ(written.hideGuaranteed, row.hide);
        EXPECT_EQ(written.themeMode, row.theme);
        EXPECT_EQ(preferences->hideGuaranteedSwitch()->value(), row.hide);
        EXPECT_EQ(arranged.container->read(hiddenTriageBucketsProvider).contains(TriageBucket::guaranteed), row.hide);
        EXPECT_EQ(paletteOf(arranged.page()), *row.palette);
        EXPECT_EQ(sink->messages(LogLevel::error), row.errors);
        serviceLocator().resetForTests();
    }
}
