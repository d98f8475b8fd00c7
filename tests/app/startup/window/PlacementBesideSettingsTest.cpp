#include "app/core/ServiceLocator.h"
#include "app/core/SettingsNotifier.h"
#include "app/core/JsonRead.h"
#include "app/startup/window/WindowPlacement.h"
#include "engine/state/Container.h"
#include "tests/app/core/TestFiles.h"
#include "tests/app/startup/window/WindowPlacementHarness.h"
#include "tests/support/Await.h"
#include "tests/support/FakeStandardDirs.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

const QString changeTakenBack = QStringLiteral("[settings] save rejected → change taken back");

// Window placement beside the settings holder, both saving through the registered store,
// as in the running program.
class PlacementBesideSettings : public WindowPlacementHarness {
protected:
    PlacementBesideSettings()
    {
        serviceLocator().resetForTests();
        serviceLocator().registerInstance<SettingsStore>(store, QStringLiteral("SettingsStore"));
    }
    ~PlacementBesideSettings() override { serviceLocator().resetForTests(); }

    // Starts a setter and notes its answer when it comes.
    static QCoro::Task<> noteAnswer(QCoro::Task<bool> saving, std::shared_ptr<std::optional<bool>> answer)
    {
        *answer = co_await std::move(saving);
    }

    // The window is moved (and the move captured) while a save made before it is still
    // being written; then the user closes the window before that save has ended.
    void closeWhileThePlacementSaveWaits(bool behindASettingsSave)
    {
        seed(savedPlacement(WindowBounds{100, 200, 800, 600}));
        setUpPlacement();
        advance(1000);
        Container container;
        store->holdFirstWrite({});
        std::vector<QCoro::Task<>> running;
        if (behindASettingsSave) {
            running.push_back(noteAnswer(container.notifier(settingsProvider).setThemeMode(ThemeMode::dark),
                                         std::make_shared<std::optional<bool>>()));
        }
        window.bounds = {30, 40, 900, 650};
        window.sendEvent("moved");
        advance(500);
        ASSERT_EQ(store->current().windowBounds, (WindowBounds{30, 40, 900, 650}));
        ASSERT_TRUE(store->written.isEmpty());

        window.sendEvent("close");
        advance(100);
        EXPECT_FALSE(window.closed) << "the window waits for its placement to reach the file";
        store->openGate();
        drain();
        EXPECT_TRUE(window.closed);
        ASSERT_FALSE(store->written.isEmpty());
        EXPECT_EQ(store->written.last().windowBounds, (WindowBounds{30, 40, 900, 650}));
        if (behindASettingsSave) {
            EXPECT_EQ(store->written.last().themeMode, ThemeMode::dark);
        }
        EXPECT_TRUE(messages(LogLevel::error).isEmpty()) << messages(LogLevel::error).join('\n').toStdString();
    }

    // A folder stands where settings.json belongs, and the registered store is loaded
    // from there as at start-up, with "settings.json.bad" free or taken by a file. The
    // user changes the theme, moves the window three times and closes it.
    void useWithAFolderInPlaceOfTheSettingsFile(bool badNameTaken)
    {
        // Put back once the folder's registry is gone, whichever way this ends.
        struct WindowRegistryBack {
            ChannelRegistry* registry;
            ~WindowRegistryBack() { ChannelRegistry::setInstance(registry); }
        } registryBack{&registry};
        auto dirs = std::make_unique<FakeStandardDirs>();
        const QString path = dirs->file(QStringLiteral("settings.json"));
        const QString bad = path + QStringLiteral(".bad");
        ASSERT_TRUE(writeRaw(path + QStringLiteral("/inside.txt"), "mine"));
        if (badNameTaken) {
            ASSERT_TRUE(writeRaw(bad, "an earlier file"));
        }
        auto fileStore = std::make_shared<SettingsStore>();
        await(fileStore->loadSettings());
        dirs->setRegistered(false);
        ChannelRegistry::setInstance(&registry);
        serviceLocator().resetForTests();
        serviceLocator().registerInstance<SettingsStore>(fileStore, QStringLiteral("SettingsStore"));

        const auto outcome = std::make_shared<TaskOutcome>();
        QCoro::Task<> setUp = [](std::shared_ptr<SettingsStore> s, std::shared_ptr<TaskOutcome> o) -> QCoro::Task<> {
            co_await setUpWindowPlacement(s);
            o->done = true;
        }(fileStore, outcome);
        drain();
        ASSERT_TRUE(outcome->done);
        advance(1000);
        // The store's writes run on a worker thread: waits until those queued have ended.
        const auto settle = [&] {
            const QFuture<void> ended = fileStore->whenSavesEnded();
            ASSERT_TRUE(spinUntil([&] { return ended.isFinished(); }));
            drain();
        };

        Container container;
        auto answer = std::make_shared<std::optional<bool>>();
        QCoro::Task<> theme = noteAnswer(container.notifier(settingsProvider).setThemeMode(ThemeMode::dark), answer);
        settle();
        for (const double x : {10, 30, 50}) {
            window.bounds = {x, 40, 900, 650};
            window.sendEvent("moved");
            advance(500);
            settle();
        }
        window.sendEvent("close");
        drain();
        settle();
        ASSERT_TRUE(spinUntil([&] { return window.closed; }));

        EXPECT_TRUE(messages(LogLevel::error).isEmpty()) << messages(LogLevel::error).join('\n').toStdString();
        const QStringList warnings = messages(LogLevel::warning);
        ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
        EXPECT_TRUE(warnings[0].startsWith("[settings] settings.json could not be read (not a regular file)"))
            << warnings[0].toStdString();
        ASSERT_TRUE(answer->has_value());
        EXPECT_TRUE(**answer) << "the change is in force";
        EXPECT_EQ(container.read(settingsProvider).themeMode, ThemeMode::dark);
        const WindowBounds last{50, 40, 900, 650};
        EXPECT_EQ(fileStore->current().windowBounds, last);
        const QStringList debug = messages(LogLevel::debug);
        if (!badNameTaken) {
            // Moved aside whole; the saves go on into a new file.
            EXPECT_EQ(readAll(bad + QStringLiteral("/inside.txt")), "mine");
            const AppSettings written = settingsFromJson(json::parseObject(readAll(path)));
            EXPECT_EQ(written.windowBounds, last);
            EXPECT_EQ(written.themeMode, ThemeMode::dark);
            EXPECT_TRUE(debug.contains("closing the window: placement saved"));
        } else {
            // Nowhere to move it: nothing is written over either, for the whole session.
            EXPECT_EQ(readAll(path + QStringLiteral("/inside.txt")), "mine");
            EXPECT_EQ(readAll(bad), "an earlier file");
            EXPECT_TRUE(warnings[0].contains("kept in memory only")) << warnings[0].toStdString();
            EXPECT_TRUE(debug.contains("closing the window: placement not saved"));
        }
        serviceLocator().resetForTests();
    }
};

} // namespace

TEST_F(PlacementBesideSettings, AFolderInPlaceOfTheSettingsFileIsMovedAsideOnceWithAWarning)
{
    useWithAFolderInPlaceOfTheSettingsFile(false);
}

TEST_F(PlacementBesideSettings, AFolderThatCannotBeMovedAsideLeavesTheSessionInMemoryWithOneWarning)
{
    useWithAFolderInPlaceOfTheSettingsFile(true);
}

TEST_F(PlacementBesideSettings, AMoveDuringAFailingSaveNeverWritesTheChangeTakenBack)
{
    // A setting is changed; its save is slow and fails. Meanwhile the window is moved and
    // its placement saved. The change is taken back, and no save may write it: the file
    // holds the record shown, with the new placement, and so does the next start.
    struct Row {
        const char* name;
        std::function<QCoro::Task<bool>(SettingsNotifier&)> change;
        std::function<bool(const AppSettings&)> changed;
    };
    const Row rows[] = {
        {"hide guaranteed", [](SettingsNotifier& n) { return n.setHideGuaranteed(true); },
         [](const AppSettings& s) { return s.hideGuaranteed; }},
        {"theme", [](SettingsNotifier& n) { return n.setThemeMode(ThemeMode::light); },
         [](const AppSettings& s) { return s.themeMode == ThemeMode::light; }},
        {"crash reports", [](SettingsNotifier& n) { return n.setCrashReportsEnabled(false); },
         [](const AppSettings& s) { return !s.crashReportsEnabled; }},
    };
    seed(savedPlacement(WindowBounds{100, 200, 800, 600}));
    setUpPlacement();
    advance(1000);
    double x = 10;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log->clear();
        store->written.clear();
        const AppSettings before = store->current();
        Container container;
        SettingsNotifier& notifier = container.notifier(settingsProvider);
        store->holdFirstWrite({0});

        auto answer = std::make_shared<std::optional<bool>>();
        QCoro::Task<> saving = noteAnswer(row.change(notifier), answer);
        EXPECT_TRUE(row.changed(container.read(settingsProvider))) << "shown at once";
        const WindowBounds moved{x += 20, 60, 1000, 700};
        window.bounds = moved;
        window.sendEvent("moved");
        advance(500);
        store->openGate();
        drain();

        ASSERT_TRUE(answer->has_value());
        EXPECT_FALSE(**answer);
        EXPECT_FALSE(row.changed(container.read(settingsProvider))) << "taken back on screen";
        AppSettings expected = before;
        expected.windowBounds = moved;
        EXPECT_EQ(store->current(), expected);
        EXPECT_EQ(container.read(settingsProvider), expected);
        ASSERT_EQ(store->written.size(), 1) << "the placement alone was written";
        EXPECT_EQ(store->written.last(), expected);
        EXPECT_FALSE(row.changed(store->written.last())) << "the file holds what is shown";
        EXPECT_EQ(messages(LogLevel::error), QStringList{changeTakenBack});
    }
}

TEST_F(PlacementBesideSettings, ACloseWaitsForThePlacementSaveStillBeingWritten)
{
    closeWhileThePlacementSaveWaits(false);
}

TEST_F(PlacementBesideSettings, ACloseWaitsForThePlacementSaveQueuedBehindASettingsSave)
{
    closeWhileThePlacementSaveWaits(true);
}
