/*
 * Checks findContentUpdates, which refreshes a content source, rebuilds some holders in a
 * container, asks a callback whether the screen is still shown, and then returns findings with a
 * verdict and a sorted list of updated games. Each test builds a Container from Overrides, passes
 * a FakeContentSource, and awaits the coroutine. The table test pins the verdict and the order and
 * naming rules. Other tests cover failures thrown from the refresh or a content fetch, watched
 * holders rebuilt before the callback, a failed local scan being redone only once, and the library
 * being asked again at the press.
 */
#include "app/content/ContentProviders.h"
#include "app/steam/local/LocalSteamHolders.h"
#include "app/sync/loader/GameDataHolders.h"
#include "app/sync/library/LibraryHolders.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "app/ui/shell/ContentUpdateCheck.h"
#include "tests/app/sync/library/LibraryFixtures.h"
#include "tests/app/ui/shell/FakeContentSource.h"
#include "tests/support/Await.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrovin;
using kestrovin::test::await;
using kestrovin::test::contentNamed;
using kestrovin::test::FakeContentSource;
using Verdict = ContentUpdateFindings::Verdict;

namespace {

// Replaces the library holder so it yields the given games, or throws when fails is set, which
// makes the holder end in an error.
Overrides libraryOf(QList<OwnedGame> games, bool fails = false)
{
    // add is chained on a temporary Overrides, so its result is moved out to build the returned
    // value.
    return std::move(Overrides().add(libraryGamesProvider,
                                     AsyncProvider<QList<OwnedGame>>([games, fails](Ref) -> QCoro::Task<QList<OwnedGame>> {
                                         if (fails)
                                             throw std::runtime_error("no library");
                                         co_return games;
                                     })));
}

OwnedGame owned(int appId, const char* name)
{
    return OwnedGame{appId, QString::fromUtf8(name), 0, true};
}

TEST(ContentUpdateCheck, FindingsTable)
{
    // Each row sets up one refresh outcome, library, and content map, and gives the verdict and
    // games the check must return.
    struct Row {
        const char* name;
        ContentRefreshOutcome outcome;
        QList<OwnedGame> library;
        bool libraryFails;
        QMap<int, std::optional<GameContent>> contents;
        Verdict verdict;
        QList<UpdatedGame> games;
    };
    // Example for the fourth row: ids 30, 20 and 10 changed, and the library holds 10 "b", 20 "A"
    // and 99 "Other". The library group sorts "A" before "b" by lower-case name, so 20 comes
    // before 10. Id 30 falls outside the library and takes its content name "C". Id 99 did not
    // change, so it is left out. The last field of each UpdatedGame is true only for library
    // games.
    const Row rows[] = {
        {"no fresh index", {{}, false}, {}, false, {}, Verdict::unknown, {}},
        {"changes without a fresh index are not trusted", {{5}, false}, {}, false, {}, Verdict::unknown, {}},
        {"fresh index without change", {{}, true}, {}, false, {}, Verdict::upToDate, {}},
        {"library games first, each group by name in lower case",
         {{30, 20, 10}, true},
         {owned(10, "b"), owned(20, "A"), owned(99, "Other")},
         false,
         {{30, contentNamed(30, "C")}},
         Verdict::updated,
         {{20, "A", true}, {10, "b", true}, {30, "C", false}}},
        {"no content answered: the decimal id", {{7}, true}, {}, false, {}, Verdict::updated, {{7, "7", false}}},
        {"empty content name: the decimal id", {{7}, true}, {}, false, {{7, contentNamed(7, "")}}, Verdict::updated,
         {{7, "7", false}}},
        {"empty library name counts as missing", {{7}, true}, {owned(7, "")}, false, {{7, contentNamed(7, "Seven")}},
         Verdict::updated, {{7, "Seven", false}}},
        {"a later library game of one id wins", {{7}, true}, {owned(7, "Old"), owned(7, "New")}, false, {},
         Verdict::updated, {{7, "New", true}}},
        {"failing library list: nothing in the library",
         {{10, 20}, true},
         {},
         true,
         {{10, contentNamed(10, "Ten")}, {20, contentNamed(20, "twenty")}},
         Verdict::updated,
         {{10, "Ten", false}, {20, "twenty", false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Container container(libraryOf(row.library, row.libraryFails));
        auto source = std::make_shared<FakeContentSource>();
        source->outcome = row.outcome;
        source->contents = row.contents;

        // The callback stands for the screen still being there; returning true lets the check run
        // to its findings.
        const auto findings = await(findContentUpdates(&container, source, [] { return true; }));
        ASSERT_TRUE(findings);
        EXPECT_EQ(findings->verdict, row.verdict);
        EXPECT_EQ(findings->games, row.games);
        // Every check makes exactly one refresh, whatever the verdict.
        EXPECT_EQ(source->refreshCalls, 1);
    }
}

TEST(ContentUpdateCheck, FailuresPropagate)
{
    Container container(libraryOf({}));
    auto source = std::make_shared<FakeContentSource>();
    source->refreshFails = true;
    // An exception thrown by the refresh reaches the awaiting caller.
    EXPECT_THROW(await(findContentUpdates(&container, source, [] { return true; })), std::runtime_error);

    source->refreshFails = false;
    source->outcome = {{3}, true};
    // Id 3 changed and its content fetch throws, so the check fails instead of falling back to the
    // decimal id.
    source->failingContent = {3};
    EXPECT_THROW(await(findContentUpdates(&container, source, [] { return true; })), std::runtime_error);
}

// Each holder counts its builds; a watched one rebuilds at once when invalidated.
TEST(ContentUpdateCheck, PagesAreToldBeforeTheScreenIsAsked)
{
    // Each counter starts at one build from the listen below, so a value of 2 means the check
    // rebuilt the holder once.
    int indexBuilds = 0;
    int contentBuilds = 0;
    int achievementBuilds = 0;
    Overrides overrides = libraryOf({});
    overrides
        .add(contentIndexProvider, AsyncProvider<std::optional<ContentIndex>>(
                                       [&indexBuilds](Ref) -> QCoro::Task<std::optional<ContentIndex>> {
                                           ++indexBuilds;
                                           co_return std::nullopt;
                                       }))
        .addFamily(gameContentProvider, AsyncFamily<std::optional<GameContent>>(
                                            [&contentBuilds](Ref, int) -> QCoro::Task<std::optional<GameContent>> {
                                                ++contentBuilds;
                                                co_return std::nullopt;
                                            }))
        .addFamily(gameAchievementsProvider,
                   AsyncFamily<GameAchievementsView>([&achievementBuilds](Ref, int) -> QCoro::Task<GameAchievementsView> {
                       ++achievementBuilds;
                       co_return GameAchievementsView();
                   }));
    Container container(std::move(overrides));
    // Listening keeps the index holder, and game 570's content and achievement holders, watched,
    // so invalidating them rebuilds them at once.
    [[maybe_unused]] const auto keep = {container.listen(contentIndexProvider, [](const auto&) {}),
                       container.listen(gameContentProvider(570), [](const auto&) {}),
                       container.listen(gameAchievementsProvider(570), [](const auto&) {})};
    auto source = std::make_shared<FakeContentSource>();
    source->outcome = {{570}, true};

    int asked = 0;
    const auto findings = await(findContentUpdates(&container, source, [&] {
        ++asked;
        // All three rebuilds have already happened when the callback runs, so the holders are
        // refreshed before the screen is asked.
        EXPECT_EQ(indexBuilds, 2);
        EXPECT_EQ(contentBuilds, 2);
        EXPECT_EQ(achievementBuilds, 2);
        return false;
    }));
    // Returning false gives empty findings after one call to the callback.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(findings);
    // Gone from the screen: the library and the content are not asked for.
    EXPECT_TRUE(source->contentAsked.isEmpty());
}

TEST(ContentUpdateCheck, AFailedLocalScanIsMadeAgainAndAGoodOneIsKept)
{
    int scans = 0;
    Overrides overrides = libraryOf({});
    overrides.add(localSteamSnapshotProvider,
                  AsyncProvider<LocalSteamSnapshot>([&scans](Ref) -> QCoro::Task<LocalSteamSnapshot> {
                      // Only the first scan throws; every later one yields an empty snapshot.
                      if (++scans == 1)
                          throw std::runtime_error("Too many levels of symbolic links: /steam/appcache/stats");
                      co_return LocalSteamSnapshot();
                  }));
    Container container(std::move(overrides));
    std::optional<AsyncValue<LocalSteamSnapshot>> shown;
    // The final true argument is passed to listen, and the callback keeps the last value so the
    // test can watch the scan settle.
    Subscription library = container.listen(
        localSteamSnapshotProvider, [&](const AsyncValue<LocalSteamSnapshot>& value) { shown = value; }, true);
    // Waits for the first scan to settle, which must end in an error.
    ASSERT_TRUE(test::spinUntil([&] { return shown && !shown->isLoading(); }));
    ASSERT_TRUE(shown->hasError());

    auto source = std::make_shared<FakeContentSource>();
    source->outcome = {{}, true};
    await(findContentUpdates(&container, source, [] { return true; }));
    // The check redoes the failed scan, and the rescan settles with a value.
    ASSERT_TRUE(test::spinUntil([&] { return shown && shown->settledValue(); }));
    EXPECT_EQ(scans, 2);

    await(findContentUpdates(&container, source, [] { return true; }));
    // Spins without a condition for a bounded while, so a third scan would have time to happen
    // before the count is checked.
    test::spinUntil([] { return false; }, 50);
    EXPECT_EQ(scans, 2) << "a scan that worked is not made again";
    library.close();
}

// Wraps an already built service in a task so it can serve as an AsyncProvider body.
QCoro::Task<LibraryListService> libraryInputsOf(LibraryListService service)
{
    co_return service;
}

// No minute passes here: only the press makes the library ask again.
TEST(ContentUpdateCheck, TheLibraryAsksAtOnceForTheOwnedGamesItWentWithoutWhateverTheContentServerSays)
{
    // Time runs on the virtual clock, so no timer-driven refetch can fire during the test.
    VirtualClock clock;
    ClockOverride onVirtualTime(clock);
    // Runs once with a working refresh and once with a failing refresh, to show the library
    // refetch does not depend on the refresh.
    for (const bool contentFails : {false, true}) {
        SCOPED_TRACE(contentFails ? "content server unreachable" : "content up to date");
        test::LibraryFixture inputs;
        inputs.addInstalled(test::installed(900, 1));
        // The scripted answers are used in order: the first library fetch fails, the press gets
        // the owned list, and a third answer serves the background refresh.
        inputs.web.script(test::transportFailure()); // offline at the start
        inputs.web.script(test::ownedList(2));       // online at the press
        inputs.web.script(test::ownedList(2));       // the stored list's background refresh
        Container container(std::move(Overrides().add(
            libraryListServiceProvider,
            AsyncProvider<LibraryListService>([service = inputs.service()](Ref) { return libraryInputsOf(service); }))));
        std::vector<QList<int>> shown;
        Subscription library = container.listen(libraryGamesProvider, [&](const AsyncValue<QList<OwnedGame>>& value) {
            if (value.settledValue())
                shown.push_back(test::appIdsOf(value.value()));
        });
        ASSERT_TRUE(test::spinUntil([&] { return !shown.empty(); }));
        // Because the owned-list fetch failed at the start, only the installed game 900 is shown.
        EXPECT_EQ(shown.back(), QList<int>{900});

        auto source = std::make_shared<FakeContentSource>();
        source->outcome = {{}, true};
        source->refreshFails = contentFails;
        try {
            await(findContentUpdates(&container, source, [] { return true; }));
        } catch (const std::runtime_error&) {
            // Only the failing-refresh pass may throw here.
            EXPECT_TRUE(contentFails);
        }
        // After the press, the two owned games from the list join the installed one, and the
        // stored library holds that list.
        ASSERT_TRUE(test::spinUntil([&] { return shown.back() == QList<int>{100, 101, 900}; }));
        EXPECT_EQ(inputs.storedLibrary(), test::ownedList(2));
        // The third scripted answer is used by the background refresh that follows.
        ASSERT_TRUE(test::spinUntil([&] { return inputs.web.answered() == 3; }));
        library.close();
    }
}

TEST(GamesUpdatedText, EnglishPlural)
{
    // The singular form is used only for a count of 1; 0 and every larger count take "games".
    EXPECT_EQ(gamesUpdatedText(1), QStringLiteral("1 game updated"));
    EXPECT_EQ(gamesUpdatedText(0), QStringLiteral("0 games updated"));
    EXPECT_EQ(gamesUpdatedText(3), QStringLiteral("3 games updated"));
    EXPECT_EQ(gamesUpdatedText(12), QStringLiteral("12 games updated"));
}

} // namespace
