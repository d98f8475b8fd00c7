/*
 * Checks how the app router's stack changes under navigateTo and popToLibraryRoot, with the
 * library always at the bottom. It covers route titles, when pages are made and deleted, and how a
 * widget finds the router of its shell. It also checks RunningGameRule, which brings Playing now
 * forward when a different game starts, and the move a typed search makes. routerOn builds a
 * router without a page factory and pushes the given paths above the library, so each case starts
 * from a known stack.
 */
#include "app/steam/local/RunningGameHolders.h"
#include "app/ui/library/LibrarySearchQuery.h"
#include "app/ui/kit/AppNavigation.h"
#include "app/ui/shell/LibrarySearchMove.h"
#include "app/ui/shell/RunningGameRule.h"
#include "engine/router/Router.h"
#include "engine/state/Container.h"
#include "engine/state/StreamProvider.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kestrovin;

namespace {

std::unique_ptr<Router> routerOn(const QStringList& above)
{
    std::unique_ptr<Router> router(createAppRouter(nullptr));
    for (const QString& path : above)
        router->push(path);
    return router;
}

struct MoveCase {
    const char* name;
    // Paths pushed over the library before the move.
    QStringList above; // pages above the library before the move
    std::optional<AppRoute> navigateTo; // none: popToLibraryRoot
    QStringList stack;
    // Number of locationChanged signals the move alone emits.
    int changeCount;
};

class AppNavigationTest : public ::testing::TestWithParam<MoveCase> { };

TEST_P(AppNavigationTest, MoveGivesStack)
{
    const MoveCase& row = GetParam();
    const auto router = routerOn(row.above);
    int changes = 0;
    // Connected after routerOn, so the pushes that set up the stack are not counted.
    QObject::connect(router.get(), &Router::locationChanged, [&changes] { ++changes; });

    if (row.navigateTo)
        navigateTo(*router, *row.navigateTo);
    else
        popToLibraryRoot(*router);

    EXPECT_EQ(router->paths(), row.stack);
    EXPECT_EQ(router->location(), row.stack.last());
    EXPECT_EQ(changes, row.changeCount);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppNavigationTest,
    ::testing::Values(
        MoveCase{"StartsOnLibrary", {}, std::nullopt, {"/library"}, 0},
        MoveCase{"LibraryToSettings", {}, AppRoute::settings, {"/library", "/settings"}, 1},
        MoveCase{"SettingsToShowcasePopsSettingsFirst", {"/settings"}, AppRoute::showcase, {"/library", "/showcase"}, 2},
        MoveCase{"ShownRouteAgainDoesNothing", {"/settings"}, AppRoute::settings, {"/library", "/settings"}, 0},
        MoveCase{"HomeAgainDoesNothing", {"/"}, AppRoute::home, {"/library", "/"}, 0},
        MoveCase{"LibraryFromPlayingNowPops", {"/"}, AppRoute::library, {"/library"}, 1},
        MoveCase{"LibraryFromPrivateAccountPops", {"/private-account"}, AppRoute::library, {"/library"}, 1},
        MoveCase{"LibraryOnLibraryDoesNothing", {}, AppRoute::library, {"/library"}, 0},
        MoveCase{"PopToRootFromShowcase", {"/showcase"}, std::nullopt, {"/library"}, 1},
        MoveCase{"PrivateAccountFromPlayingNow", {"/"}, AppRoute::privateAccount, {"/library", "/private-account"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Titles match only exact paths: a trailing slash, a query, an empty path or a different letter
// case give none.
TEST(AppRoute, TitlesOnlyForExactPaths)
{
    const std::pair<const char*, std::optional<QString>> rows[] = {
        {"/", QStringLiteral("Playing now")},
        {"/library", QStringLiteral("Library")},
        {"/settings", QStringLiteral("Settings")},
        {"/showcase", QStringLiteral("Platinum Showcase")},
        {"/private-account", QStringLiteral("Account is private")},
        {"/library/", std::nullopt},
        {"/library?q", std::nullopt},
        {"", std::nullopt},
        {"/Library", std::nullopt},
    };
    for (const auto& [location, title] : rows)
        EXPECT_EQ(routeTitle(QString::fromLatin1(location)), title) << location;
}

TEST(AppRouter, PagesAreMadeOnPushAndTheLibraryPageStays)
{
    QList<AppRoute> made;
    std::unique_ptr<Router> router(createAppRouter([&made](AppRoute route) {
        made << route;
        return new QWidget();
    }));
    QPointer<QWidget> library = router->currentPage();
    // The library page is made when the router is created, before any push.
    EXPECT_EQ(made, QList<AppRoute>{AppRoute::library});

    navigateTo(*router, AppRoute::settings);
    QPointer<QWidget> settings = router->currentPage();
    navigateTo(*router, AppRoute::home);
    EXPECT_EQ(made, (QList<AppRoute>{AppRoute::library, AppRoute::settings, AppRoute::home}));
    // Replaced pages go through deferred deletion, so posted delete events must be delivered
    // before the pointer goes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(settings);

    popToLibraryRoot(*router);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Popping back reuses the original library page rather than calling the factory again.
    EXPECT_EQ(router->currentPage(), library.data());
    EXPECT_TRUE(library);
}

TEST(AppRouter, WidgetsFindTheRouterOfTheirShell)
{
    std::unique_ptr<Router> router(createAppRouter(nullptr));
    QWidget shell;
    router->attachTo(&shell);
    QWidget entry(&shell);
    // The widget overloads find the router through the shell it was attached to, an ancestor of
    // the entry widget.
    navigateTo(&entry, AppRoute::showcase);
    EXPECT_EQ(router->location(), QStringLiteral("/showcase"));
    popToLibraryRoot(&entry);
    EXPECT_EQ(router->location(), QStringLiteral("/library"));
}

// ---- The running game brings Playing now forward. ----

AsyncValue<std::optional<int>> running(std::optional<int> appId)
{
    return AsyncValue<std::optional<int>>::data(appId);
}

TEST(RunningGameRule, MovesOnlyWhenAnotherGameStartsAndOnlyOffPlayingNow)
{
    struct Delivery {
        AsyncValue<std::optional<int>> value;
        bool movesFromShowcase;
    };
    // Traced from the showcase: loading and no game do not move; game 10 moves; 10 still loading
    // and 10 again do not; 20 moves because it is a different game; no game does not.
    const Delivery deliveries[] = {
        {AsyncValue<std::optional<int>>::loading(), false},
        {running(std::nullopt), false},
        {running(10), true},
        {running(10).asLoading(), false},
        {running(10), false},
        {running(20), true},
        {running(std::nullopt), false},
    };

    // On the showcase, going back there after every move.
    {
        const auto router = routerOn({QStringLiteral("/showcase")});
        RunningGameRule rule(*router);
        for (const Delivery& delivery : deliveries) {
            EXPECT_EQ(rule.deliver(delivery.value), delivery.movesFromShowcase);
            EXPECT_EQ(router->location(), delivery.movesFromShowcase ? QStringLiteral("/") : QStringLiteral("/showcase"));
            // Returning to the showcase each time makes every delivery start from the same page.
            navigateTo(*router, AppRoute::showcase);
        }
    }
    // On Playing now nothing moves.
    {
        const auto router = routerOn({QStringLiteral("/")});
        RunningGameRule rule(*router);
        for (const Delivery& delivery : deliveries) {
            EXPECT_FALSE(rule.deliver(delivery.value));
            // On Playing now deliver answers false even for a new game, and the stack stays as it
            // was.
            EXPECT_EQ(router->paths(), (QStringList{"/library", "/"}));
        }
    }
}

TEST(RunningGameRule, FollowsTheRunningGameHolder)
{
    // Held in a shared pointer so the test can push values into the stream after the provider has
    // run.
    auto sink = std::make_shared<std::optional<StreamSink<std::optional<int>>>>();
    Container container(Overrides().add(
        runningAppIdProvider,
        StreamProvider<std::optional<int>>(StreamEmits::changesOnly, [sink](Ref, StreamSink<std::optional<int>> given) {
            sink->emplace(given);
            // Because 10 is already running when the rule is built, constructing the rule moves to
            // Playing now at once.
            given.add(10); // a game runs already when the shell starts
        })));
    const auto router = routerOn({});
    {
        RunningGameRule rule(container, *router);
        EXPECT_EQ(router->location(), QStringLiteral("/"));

        navigateTo(*router, AppRoute::settings);
        // Reloading the same game emits nothing under changesOnly, so the location stays on
        // settings.
        container.invalidate(runningAppIdProvider); // the same game, reloaded
        EXPECT_EQ(router->location(), QStringLiteral("/settings"));
        (*sink)->add(20);
        EXPECT_EQ(router->location(), QStringLiteral("/"));
        navigateTo(*router, AppRoute::settings);
        (*sink)->add(std::nullopt);
        EXPECT_EQ(router->location(), QStringLiteral("/settings"));
    }
    // Gone with the rule.
    (*sink)->add(30);
    EXPECT_EQ(router->location(), QStringLiteral("/settings"));
}

// ---- Typing a search. ----

TEST(LibrarySearchMove, SetsTheQueryAndBringsTheLibraryForwardForText)
{
    struct Row {
        const char* above;
        const char* text;
        const char* location;
    };
    const Row rows[] = {
        {"/settings", "a", "/library"},
        {"/", "Portal", "/library"},
        {"/showcase", "", "/showcase"},
        {"/settings", " ", "/library"},
        {nullptr, "ab", "/library"},
        {nullptr, "", "/library"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Container container;
        const auto router = routerOn(row.above ? QStringList{QString::fromLatin1(row.above)} : QStringList());
        searchLibraryFor(container, *router, QString::fromLatin1(row.text));
        // The query is stored exactly as typed, spaces and empty text included.
        EXPECT_EQ(container.read(librarySearchQueryProvider), QString::fromLatin1(row.text));
        EXPECT_EQ(router->location(), QString::fromLatin1(row.location));
    }
}

} // namespace
