/*
 * Drives the settings page and its library check section through a settings store whose writes the
 * test can hold open or make fail, inside a provider container built with a fixed Steam id source,
 * id and an empty game list. Every click goes through clickAndSettle, which waits for the store's
 * write counter to rise and then pumps events, so assertions see what ran after the save. To cover
 * a page closed mid-save, a test sets gated, clicks, destroys the page and only then calls open().
 * It then checks that the value was stored but that the page's follow-up did not run. SetUp
 * registers the store in a freshly reset service locator before any page exists.
 */
#include "app/core/ServiceLocator.h"
#include "app/core/SettingsNotifier.h"
#include "app/core/SettingsStore.h"
#include "app/core/StorageError.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/sync/check/LibraryCheckController.h"
#include "app/sync/check/LibraryCheckHolders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/ui/game/HiddenTriageBuckets.h"
#include "app/ui/settings/LibraryCheckSection.h"
#include "app/ui/settings/SettingsPage.h"
#include "app/ui/kit/ChoiceGroup.h"
#include "app/ui/kit/IconView.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/LabeledSettingRow.h"
#include "app/ui/kit/TextLabel.h"
#include "app/ui/kit/ToggleSwitch.h"
#include "engine/state/Container.h"
#include "tests/support/Await.h"
#include "tests/support/FakeStandardDirs.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrovin;
using kestrovin::test::await;

namespace {

const QString steamId = QStringLiteral("76561197960265729");

// A settings store whose writes wait on a gate the test opens, then succeed or fail.
class GatedStore : public SettingsStore {
public:
    bool fail = false;
    bool gated = false;
    // Created anew by each gated write and cleared by open(); open() does nothing when no write is
    // waiting.
    std::optional<QPromise<void>> gate;
    int writes = 0;

    QCoro::Task<> writeSettingsFile(AppSettings settings) override
    {
        // Counts in its destructor, so writes rises however the coroutine ends, including the
        // StorageError throw; clickAndSettle depends on this to treat a failed save as finished.
        struct Count {
            int& writes;
            ~Count() { ++writes; }
        } count{writes};
        // Read once when the write starts, so changing gated later does not affect a write already
        // under way.
        if (gated) {
            gate.emplace();
            gate->start();
            QFuture<void> opened = gate->future();
            co_await opened;
        }
        // Checked after the gate, so a gated write that is set to fail throws only once open() is
        // called.
        if (fail)
            throw StorageError(QStringLiteral("disk full"));
        co_await SettingsStore::writeSettingsFile(settings);
    }
    void open()
    {
        if (gate) {
            gate->finish();
            gate.reset();
        }
    }
};

class SettingsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before registering, so a store from an earlier test cannot answer for this one.
        serviceLocator().resetForTests();
        store = std::make_shared<GatedStore>();
        // Loaded before registration, so any page sees loaded settings rather than an unloaded
        // store.
        await(store->loadSettings());
        serviceLocator().registerInstance<SettingsStore>(store, QStringLiteral("SettingsStore"));
    }
    void TearDown() override { serviceLocator().resetForTests(); }

    // Replaces any earlier container; each call yields providers answering the given source and
    // id, and a library with no games.
    void makeContainer(SteamIdSource source, QString id)
    {
        container = std::make_unique<Container>(
            Overrides()
                .add(steamIdSourceProvider, ValueProvider<SteamIdSource>([source](Ref) { return source; }))
                .add(steamIdProvider, ValueProvider<QString>([id](Ref) { return id; }))
                .add(libraryGamesProvider, AsyncProvider<QList<OwnedGame>>([](Ref) -> QCoro::Task<QList<OwnedGame>> {
                         co_return QList<OwnedGame>{};
                     })));
    }
    // Clicks and waits until the save it started has ended, and what follows it ran.
    void clickAndSettle(QWidget* widget, QPoint at)
    {
        // Captured before the click so that only the write this click starts can satisfy the wait.
        const int before = store->writes;
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        // A gated write is blocked on its gate and will not bump the counter, so the wait is
        // skipped and the save stays pending for the test to open.
        if (!store->gated)
            test::spinUntil([&] { return store->writes > before; });
        settle();
    }
    void settle()
    {
        // A fixed ten passes, enough for continuations queued after a write to run; it does not
        // wait for the queue to go idle.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    static QPoint centreOf(QWidget* widget) { return widget->rect().center(); }

    test::FakeStandardDirs dirs;
    std::shared_ptr<GatedStore> store;
    std::unique_ptr<Container> container;
};

} // namespace

TEST_F(SettingsPageTest, TheAccountRowSaysWhetherSteamWasDetectedAndWhichIdIsUsed)
{
    const struct {
        SteamIdSource source;
        QString id;
        IconRole icon;
        QString status;
        bool idShown;
    } cases[] = {
        {SteamIdSource::autoDetected, steamId, IconRole::check, "Detected from your Steam install", true},
        {SteamIdSource::none, "", IconRole::alert,
         QString::fromUtf8("Not detected \u2014 log into Steam on this PC, then reopen the app"), false},
    };
    for (const auto& c : cases) {
        makeContainer(c.source, c.id);
        SettingsPage page(*container);
        SteamAccountRow* row = page.steamAccountSection()->accountRow();
        EXPECT_EQ(row->icon()->iconRole(), c.icon);
        EXPECT_EQ(row->statusLabel()->text(), c.status);
        // isVisibleTo is used because this page is never shown; plain isVisible would be false for
        // every case.
        EXPECT_EQ(row->idLabel()->isVisibleTo(&page), c.idShown);
        if (c.idShown) {
            EXPECT_EQ(row->idLabel()->shownText(), "USING STEAMID " + steamId);
        }
    }
}

TEST_F(SettingsPageTest, TheCrashReportNoteFollowsSavedSwitchesOfThisVisit)
{
    makeContainer(SteamIdSource::autoDetected, steamId);
    auto page = std::make_unique<SettingsPage>(*container);
    page->resize(900, 1400);
    page->show();
    PrivacySection* privacy = page->privacySection();
    const QString subtitle = privacy->crashReportsRow()->subtitleLabel()->text();
    const QString note = QStringLiteral("Crash reporting starts again the next time you open the app.");
    // Precondition for the sequence below: the first click turns the switch off, the second turns
    // it back on.
    ASSERT_TRUE(privacy->crashReportsSwitch()->value()) << "crash reports start on";
    EXPECT_FALSE(subtitle.contains(note));

    // Off, then on again: the note shows after a line break.
    clickAndSettle(privacy->crashReportsRow(), QPoint(20, 20));
    EXPECT_FALSE(privacy->crashReportsSwitch()->value());
    clickAndSettle(privacy->crashReportsSwitch(), centreOf(privacy->crashReportsSwitch()));
    EXPECT_TRUE(privacy->crashReportsSwitch()->value());
    // The note appears only after the setting goes off and then on again during this page's life,
    // joined to the subtitle by a newline.
    EXPECT_EQ(privacy->crashReportsRow()->subtitleLabel()->text(), subtitle + "\n" + note);

    // Off again hides it.
    clickAndSettle(privacy->crashReportsRow(), QPoint(20, 20));
    EXPECT_EQ(privacy->crashReportsRow()->subtitleLabel()->text(), subtitle);

    // A failed write changes nothing.
    store->fail = true;
    clickAndSettle(privacy->crashReportsRow(), QPoint(20, 20));
    EXPECT_FALSE(privacy->crashReportsSwitch()->value());
    EXPECT_FALSE(privacy->lastToggledValue());
    EXPECT_EQ(privacy->crashReportsRow()->subtitleLabel()->text(), subtitle);

    // A page closed before the answer changes nothing; a page opened again starts without the note.
    store->fail = false;
    store->gated = true;
    // Starts a save toward on that stays blocked; the page is destroyed before open() lets it
    // finish.
    clickAndSettle(privacy->crashReportsRow(), QPoint(20, 20));
    page.reset();
    store->open();
    settle();
    // The store still records the value even though no page was left to receive the result.
    EXPECT_TRUE(container->read(settingsProvider).crashReportsEnabled);
    store->gated = false;
    SettingsPage reopened(*container);
    EXPECT_TRUE(reopened.privacySection()->crashReportsSwitch()->value());
    // A new page shows the switch on but without the note, since the note belongs to the visit
    // that toggled it.
    EXPECT_EQ(reopened.privacySection()->crashReportsRow()->subtitleLabel()->text(), subtitle);
}

TEST_F(SettingsPageTest, HideGuaranteedReachesTheHiddenBucketsOnlyAfterASavedChangeWhileShown)
{
    makeContainer(SteamIdSource::autoDetected, steamId);
    auto page = std::make_unique<SettingsPage>(*container);
    page->resize(900, 1400);
    page->show();
    PreferencesSection* preferences = page->preferencesSection();
    EXPECT_TRUE(container->read(hiddenTriageBucketsProvider).isEmpty());

    // The switch itself and the rest of its row do the same.
    clickAndSettle(preferences->hideGuaranteedSwitch(), centreOf(preferences->hideGuaranteedSwitch()));
    EXPECT_TRUE(preferences->hideGuaranteedSwitch()->value());
    // Only after a saved change does the hidden set hold the guaranteed bucket; before any click
    // it is empty.
    EXPECT_EQ(container->read(hiddenTriageBucketsProvider), (QSet<TriageBucket>{TriageBucket::guaranteed}));
    clickAndSettle(preferences->hideGuaranteedRow(), QPoint(20, 20));
    EXPECT_FALSE(preferences->hideGuaranteedSwitch()->value());
    EXPECT_TRUE(container->read(hiddenTriageBucketsProvider).isEmpty());

    store->fail = true;
    clickAndSettle(preferences->hideGuaranteedRow(), QPoint(20, 20));
    EXPECT_FALSE(preferences->hideGuaranteedSwitch()->value());
    // The failed save leaves the switch off and the hidden set empty.
    EXPECT_TRUE(container->read(hiddenTriageBucketsProvider).isEmpty());

    store->fail = false;
    store->gated = true;
    clickAndSettle(preferences->hideGuaranteedRow(), QPoint(20, 20));
    page.reset();
    store->open();
    settle();
    EXPECT_TRUE(container->read(settingsProvider).hideGuaranteed);
    // The setting was stored, but pushing it into the hidden buckets is the page's step and it was
    // gone.
    EXPECT_TRUE(container->read(hiddenTriageBucketsProvider).isEmpty()) << "the page was gone when the save ended";
}

TEST_F(SettingsPageTest, ThemeChipsSaveTheModeAndFollowTheSetting)
{
    makeContainer(SteamIdSource::autoDetected, steamId);
    SettingsPage page(*container);
    page.resize(900, 1400);
    page.show();
    ChoiceGroup<ThemeMode>* choices = page.preferencesSection()->themeChoices();
    ASSERT_EQ(choices->chips().size(), 3u);
    // Chip index 1 is the one that saves light, as the next two checks show.
    clickAndSettle(choices->chips()[1], choices->chips()[1]->rect().center());
    EXPECT_EQ(container->read(settingsProvider).themeMode, ThemeMode::light);
    EXPECT_EQ(choices->selected(), ThemeMode::light);
    // A change made through the notifier, not the chips, still moves the selection.
    await(container->notifier(settingsProvider).setThemeMode(ThemeMode::dark));
    settle();
    EXPECT_EQ(choices->selected(), ThemeMode::dark);
}

TEST_F(SettingsPageTest, LibraryCheckButtonFollowsTheRunAndTheLibrarySize)
{
    const auto games = [](int n) {
        QList<OwnedGame> list;
        for (int i = 0; i < n; ++i) {
            OwnedGame game;
            game.appid = 10 + i;
            list.append(game);
        }
        return list;
    };
    LibraryScanProgress running;
    running.done = 3;
    running.total = 10;
    const struct {
        int games;
        LibraryCheckState state;
        QString label;
        bool busy;
        bool enabled;
    } cases[] = {
        {0, {}, "Check library", false, false},
        {1, {}, "Check library", false, true},
        {0, {std::nullopt, true}, "Stop", true, true},
        {10, {running, true}, "Stop", true, true},
    };
    for (const auto& c : cases) {
        // A fresh container per case, so the library size and check state of one case never carry
        // into the next.
        Container local(Overrides().add(
            libraryGamesProvider, AsyncProvider<QList<OwnedGame>>([list = games(c.games)](Ref) -> QCoro::Task<QList<OwnedGame>> {
                co_return list;
            })));
        LibraryCheckSection section(local);
        // The library load must finish before the state is set; otherwise the button would be
        // judged on a library still loading.
        test::spinUntil([&] { return local.read(libraryGamesProvider).hasValue(); });
        local.notifier(libraryCheckProvider).setState(c.state);
        settle();
        KitButton* button = section.checkButton()->button();
        EXPECT_EQ(button->text(), c.label) << c.games;
        EXPECT_EQ(button->isBusy(), c.busy) << c.games;
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.games;
    }
}
