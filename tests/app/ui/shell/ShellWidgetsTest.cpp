/*
 * Tests the application shell's sidebar, top bar, content update button and dialog, page hosting,
 * and the jump to the playing page when a game starts. Each test builds an AppShell under the
 * fixture's root from its container and router. The test then drives it with clicks, keys, router
 * navigation or script changes followed by invalidation, and pumps events before checking widget
 * state, router paths, holder values or toasts.
 */
#include "app/ui/library/LibrarySearchQuery.h"
#include "app/ui/shell/AppShell.h"
#include "app/ui/shell/AppSidebar.h"
#include "app/ui/shell/AppTopBar.h"
#include "app/ui/shell/ContentUpdateButton.h"
#include "app/ui/shell/ContentUpdateDialog.h"
#include "app/ui/shell/ContentUpdateRow.h"
#include "app/ui/shell/PageTitle.h"
#include "app/ui/shell/SearchClearButton.h"
#include "app/ui/shell/SidebarNavItem.h"
#include "app/ui/shell/SidebarPrivateBanner.h"
#include "app/ui/kit/StatusToast.h"
#include "app/ui/shell/VersionLabel.h"
#include "tests/app/ui/shell/ShellFixture.h"
#include "tests/support/Await.h"

#include <QLineEdit>
#include <QTest>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

class ShellWidgetsTest : public ShellTest {
protected:
    // The shell is parented to m_root, which owns and deletes it; m_shell is kept as a raw pointer
    // so a test can delete the shell early.
    AppShell& makeShell()
    {
        m_shell = new AppShell(m_container, *m_router, &m_root);
        m_shell->resize(m_root.size());
        m_root.show();
        QCoreApplication::processEvents();
        return *m_shell;
    }

    // Collects the messages of the current toasts that have the given tone, in layer order.
    QStringList toastTexts(StatusTone tone) const
    {
        QStringList texts;
        for (const StatusToast* toast : m_toasts->toasts())
            if (toast->tone() == tone)
                texts << toast->message();
        return texts;
    }

    QList<AppRoute> entryRoutes() const
    {
        QList<AppRoute> routes;
        for (const SidebarNavItem* item : m_shell->sidebar()->visibleEntries())
            routes << item->route();
        return routes;
    }

    AppShell* m_shell = nullptr;
};

// ---- Sidebar ----

TEST_F(ShellWidgetsTest, TheActiveEntryFollowsTheLocation)
{
    AppShell& shell = makeShell();
    m_script->platinums = ShellScript::Platinums::some;
    m_container.invalidate(platinumGamesProvider);
    QCoreApplication::processEvents();
    // Each route is paired with the entry that must be active on it; the private-account page
    // activates none.
    const std::pair<AppRoute, std::optional<AppRoute>> rows[] = {
        {AppRoute::library, AppRoute::library},
        {AppRoute::home, AppRoute::home},
        {AppRoute::settings, AppRoute::settings},
        {AppRoute::showcase, AppRoute::showcase},
        {AppRoute::privateAccount, std::nullopt},
    };
    for (const auto& [route, active] : rows) {
        navigateTo(*m_router, route);
        for (SidebarNavItem* item : shell.sidebar()->visibleEntries())
            EXPECT_EQ(item->isActive(), active == item->route()) << item->label().toStdString() << " on " << pathOf(route).toStdString();
    }
    // A game's page under /library keeps the library entry active, while home at "/" does not
    // count as a prefix of "/library".
    EXPECT_TRUE(isActiveEntry(QStringLiteral("/library/620"), AppRoute::library));
    EXPECT_FALSE(isActiveEntry(QStringLiteral("/library"), AppRoute::home));
}

TEST_F(ShellWidgetsTest, ShowcaseEntryOnlyForALoadedNonEmptyPlatinumList)
{
    using P = ShellScript::Platinums;
    // The showcase entry appears, between library and settings, only when the platinum list has
    // loaded with at least one game.
    const std::pair<P, QList<AppRoute>> rows[] = {
        {P::loading, {AppRoute::home, AppRoute::library, AppRoute::settings}},
        {P::failed, {AppRoute::home, AppRoute::library, AppRoute::settings}},
        {P::empty, {AppRoute::home, AppRoute::library, AppRoute::settings}},
        {P::some, {AppRoute::home, AppRoute::library, AppRoute::showcase, AppRoute::settings}},
    };
    makeShell();
    for (const auto& [platinums, routes] : rows) {
        m_script->platinums = platinums;
        m_container.invalidate(platinumGamesProvider);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The enum is printed as a number so a failing row can be identified.
        EXPECT_EQ(entryRoutes(), routes) << int(platinums);
    }
}

TEST_F(ShellWidgetsTest, EntriesNavigate)
{
    AppShell& shell = makeShell();
    QTest::mouseClick(shell.sidebar()->entry(AppRoute::settings), Qt::LeftButton);
    // The router keeps /library as its root with the chosen page above it; pressing library leaves
    // the root alone.
    EXPECT_EQ(m_router->paths(), (QStringList{"/library", "/settings"}));
    QTest::mouseClick(shell.sidebar()->entry(AppRoute::home), Qt::LeftButton);
    EXPECT_EQ(m_router->paths(), (QStringList{"/library", "/"}));
    QTest::mouseClick(shell.sidebar()->entry(AppRoute::library), Qt::LeftButton);
    EXPECT_EQ(m_router->paths(), QStringList{"/library"});
}

TEST_F(ShellWidgetsTest, PrivateBannerShowsWhileTheAccountIsPrivateAndOpensItsPage)
{
    AppShell& shell = makeShell();
    SidebarPrivateBanner* banner = shell.sidebar()->privateBanner();
    // The account starts public, so the banner starts hidden.
    EXPECT_FALSE(banner->isVisible());
    m_script->accountPrivate = true;
    m_container.invalidate(accountPrivateProvider);
    QCoreApplication::processEvents();
    ASSERT_TRUE(banner->isVisible());
    QTest::mouseClick(banner, Qt::LeftButton);
    EXPECT_EQ(m_router->location(), QStringLiteral("/private-account"));
}

TEST_F(ShellWidgetsTest, VersionLabel)
{
    EXPECT_EQ(versionText(QStringLiteral("1.4.0")), QStringLiteral("v1.4.0"));
    AppShell& shell = makeShell();
    VersionLabel* label = shell.sidebar()->versionLabel();
    // The label stays hidden while the version is empty.
    EXPECT_FALSE(label->isVisible());
    m_script->version = QStringLiteral("1.4.0");
    m_container.invalidate(appVersionProvider);
    QCoreApplication::processEvents();
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("v1.4.0"));
}

// ---- Top bar ----

TEST_F(ShellWidgetsTest, TypingSearchesTheLibraryFromAnyPage)
{
    AppShell& shell = makeShell();
    AppTopBar* bar = shell.topBar();
    navigateTo(*m_router, AppRoute::settings);
    EXPECT_EQ(bar->pageTitle()->shownText(), QStringLiteral("SETTINGS"));
    EXPECT_FALSE(bar->clearButton()->isVisible());

    QStringList queries;
    QList<QString> locations;
    const Subscription watching = m_container.listen(librarySearchQueryProvider, [&](const QString& query) {
        queries << query;
        locations << m_router->location();
    });
    // The first key typed on settings moves to /library, and every keystroke writes the query,
    // giving "a" and then "ab".
    QTest::keyClick(bar->searchField(), Qt::Key_A);
    EXPECT_EQ(m_router->location(), QStringLiteral("/library"));
    QTest::keyClick(bar->searchField(), Qt::Key_B);
    EXPECT_EQ(queries, (QStringList{"a", "ab"}));
    EXPECT_EQ(bar->pageTitle()->shownText(), QStringLiteral("LIBRARY"));
    // The clear button's visibility is checked only after events are processed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->clearButton()->isVisible());

    navigateTo(*m_router, AppRoute::showcase);
    // Deleting down to "a" on the showcase page still moves to /library, but deleting the last
    // character leaves the location as it is.
    QTest::keyClick(bar->searchField(), Qt::Key_Backspace);
    EXPECT_EQ(m_router->location(), QStringLiteral("/library"));
    navigateTo(*m_router, AppRoute::showcase);
    QTest::keyClick(bar->searchField(), Qt::Key_Backspace);
    // An emptied box stays where it is.
    EXPECT_EQ(m_router->location(), QStringLiteral("/showcase"));
    EXPECT_EQ(m_container.read(librarySearchQueryProvider), QString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->clearButton()->isVisible());
}

TEST_F(ShellWidgetsTest, ClearEmptiesBoxAndQueryWithoutMoving)
{
    AppShell& shell = makeShell();
    AppTopBar* bar = shell.topBar();
    QTest::keyClicks(bar->searchField(), QStringLiteral("portal"));
    navigateTo(*m_router, AppRoute::settings);
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->clearButton()->isVisible());
    QTest::mouseClick(bar->clearButton(), Qt::LeftButton);
    EXPECT_EQ(bar->searchField()->text(), QString());
    // Clearing also puts the cursor at the start and does not move away from settings.
    EXPECT_EQ(bar->searchField()->cursorPosition(), 0);
    EXPECT_EQ(m_container.read(librarySearchQueryProvider), QString());
    EXPECT_EQ(m_router->location(), QStringLiteral("/settings"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->clearButton()->isVisible());
}

TEST_F(ShellWidgetsTest, AnEarlierQueryShowsWhenTheBarStartsWithoutAWrite)
{
    // The query is set before the shell exists, so the bar must show it without writing it again
    // and without navigating.
    m_container.notifier(librarySearchQueryProvider).setQuery(QStringLiteral("hades"));
    navigateTo(*m_router, AppRoute::settings);
    int writes = 0;
    const Subscription watching = m_container.listen(librarySearchQueryProvider, [&](const QString&) { ++writes; });
    AppShell& shell = makeShell();
    EXPECT_EQ(shell.topBar()->searchField()->text(), QStringLiteral("hades"));
    EXPECT_FALSE(shell.topBar()->searchField()->hasSelectedText());
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(m_router->location(), QStringLiteral("/settings"));
}

// ---- Content updates ----

TEST_F(ShellWidgetsTest, ContentCheckToasts)
{
    struct Row {
        const char* name;
        ContentRefreshOutcome outcome;
        bool refreshFails;
        StatusTone tone;
        const char* text;
    };
    // A refresh without a fresh index shows the same danger toast as a refresh that throws.
    const Row rows[] = {
        {"no fresh index", {{}, false}, false, StatusTone::danger, "Couldn't check for updates. Try again."},
        {"fresh, no change", {{}, true}, false, StatusTone::success, "Content is up to date"},
        {"refresh throws", {{}, true}, true, StatusTone::danger, "Couldn't check for updates. Try again."},
    };
    AppShell& shell = makeShell();
    ContentUpdateButton* button = shell.topBar()->contentUpdateButton();
    EXPECT_EQ(button->toolTip(), QStringLiteral("Check for content updates"));
    // Building the shell already made one refresh, so each press adds to that count.
    EXPECT_EQ(m_source->refreshCalls, 1); // the priming refresh
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_source->outcome = row.outcome;
        m_source->refreshFails = row.refreshFails;
        const qsizetype before = m_toasts->toasts().size();
        QTest::mouseClick(button, Qt::LeftButton);
        // The button stays busy until its check has finished, so the new toast is there once it is
        // idle.
        ASSERT_TRUE(spinUntil([&] { return !button->isBusy(); }));
        ASSERT_EQ(m_toasts->toasts().size(), before + 1);
        EXPECT_EQ(m_toasts->toasts().back()->tone(), row.tone);
        EXPECT_EQ(m_toasts->toasts().back()->message(), QString::fromLatin1(row.text));
    }
}

TEST_F(ShellWidgetsTest, ChangedGamesOpenTheDialog)
{
    // Ids 1 and 2 are library games named "b" and "A", and id 3 is not in the library, so it takes
    // content name "C". The dialog therefore lists A, b, C under "3 games updated".
    m_script->library = {OwnedGame{1, QStringLiteral("b"), 0, true}, OwnedGame{2, QStringLiteral("A"), 0, true}};
    m_source->outcome = ContentRefreshOutcome{QList<int>{3, 1, 2}, true};
    m_source->contents = {{3, contentNamed(3, QStringLiteral("C"))}};
    AppShell& shell = makeShell();
    ContentUpdateButton* button = shell.topBar()->contentUpdateButton();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return button->openDialog() != nullptr; }));
    ContentUpdateDialog* dialog = button->openDialog();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->title(), QStringLiteral("3 games updated"));
    // The button stays busy while the dialog is open and clears only when it is closed.
    EXPECT_TRUE(button->isBusy());
    QStringList names;
    for (ContentUpdateRow* row : dialog->rows())
        names << row->game().name;
    EXPECT_EQ(names, (QStringList{"A", "b", "C"}));

    // The library games are tinted in the accent colour, the other one is muted.
    const AppPalette& palette = paletteOf(dialog);
    // A row counts as tinted when any grabbed pixel equals the palette's accent colour exactly.
    const auto tinted = [&palette](ContentUpdateRow* row) {
        const QImage image = row->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == palette.accent)
                    return true;
        return false;
    };
    EXPECT_TRUE(tinted(dialog->rows()[0]));
    EXPECT_TRUE(tinted(dialog->rows()[1]));
    EXPECT_FALSE(tinted(dialog->rows()[2]));

    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !button->isBusy(); }));
    // An outcome with changed games shows the dialog in place of a toast.
    EXPECT_TRUE(m_toasts->toasts().empty());
}

TEST_F(ShellWidgetsTest, APressDuringACheckMakesNoSecondCall)
{
    AppShell& shell = makeShell();
    ContentUpdateButton* button = shell.topBar()->contentUpdateButton();
    m_source->outcome = {{}, true};
    // With the gate closed, the refresh waits, so the button stays busy while the further press
    // and the direct call arrive.
    m_source->closeGate();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->isBusy());
    QTest::mouseClick(button, Qt::LeftButton);
    button->checkForContentUpdates();
    EXPECT_EQ(m_source->refreshCalls, 2); // the priming one and this one
    m_source->openGate();
    ASSERT_TRUE(spinUntil([&] { return !button->isBusy(); }));
    // After the gate opens, neither extra request has made a refresh of its own, and one success
    // toast appears.
    EXPECT_EQ(m_source->refreshCalls, 2);
    EXPECT_EQ(toastTexts(StatusTone::success), QStringList{"Content is up to date"});
}

TEST_F(ShellWidgetsTest, AShellGoneMidCheckShowsNoToast)
{
    AppShell& shell = makeShell();
    m_source->outcome = {{}, true};
    m_source->closeGate();
    QTest::mouseClick(shell.topBar()->contentUpdateButton(), Qt::LeftButton);
    // The shell is deleted while its refresh waits, so the finished check must not show a toast.
    delete m_shell;
    m_source->openGate();
    spinUntil([] { return false; }, 50);
    EXPECT_TRUE(m_toasts->toasts().empty());
}

// ---- Shell ----

TEST_F(ShellWidgetsTest, ShowsThePageOfTheRouterAndKeepsTheLibraryPage)
{
    // Every page is named after its route's path, so a test can tell which one the shell shows.
    m_router.reset(createAppRouter([](AppRoute route) {
        auto* page = new QWidget();
        page->setObjectName(pathOf(route));
        return page;
    }));
    AppShell& shell = makeShell();
    // QPointer becomes null if the library page is deleted, which would fail the final check.
    QPointer<QWidget> library = shell.currentPage();
    ASSERT_TRUE(library);
    EXPECT_EQ(library->objectName(), QStringLiteral("/library"));
    navigateTo(*m_router, AppRoute::settings);
    EXPECT_EQ(shell.currentPage()->objectName(), QStringLiteral("/settings"));
    EXPECT_TRUE(shell.currentPage()->isVisible());
    popToLibraryRoot(*m_router);
    // Flushes pending deferred deletes so a library page scheduled for deletion would be gone
    // before the comparison.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell.currentPage(), library.data());
}

TEST_F(ShellWidgetsTest, AGameStartingBringsPlayingNowForward)
{
    makeShell();
    navigateTo(*m_router, AppRoute::settings);
    // A game starting while on settings navigates to "/".
    m_script->running->add(570);
    EXPECT_EQ(m_router->location(), QStringLiteral("/"));
    navigateTo(*m_router, AppRoute::settings);
    // Emitting the same id again does not navigate, so the shell stays on settings.
    m_script->running->add(570);
    EXPECT_EQ(m_router->location(), QStringLiteral("/settings"));
}

} // namespace
