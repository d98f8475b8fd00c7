/*
 * Runs the library holders for library games, game names, platinums and verified platinums in a
 * container of their own. The container takes its cache, Steam id, local snapshot and list service
 * from the fixture's fields, so a test changes a field and invalidates the matching provider to
 * feed the holders something new. The scripted owned-games fake counts calls and can hold them.
 * That lets tests see a stored list shown before its background refresh, failures and empty
 * answers that keep what was stored, and asks repeated each minute on a virtual clock. It also
 * covers name fallbacks, platinum ordering and rescans after completion changes.
 */
#include "app/core/StorageError.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/sync/cache/SnapshotCacheProvider.h"
#include "app/sync/cache/SnapshotFile.h"
#include "app/sync/library/SteamAccessInputs.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "engine/state/Container.h"
#include "tests/app/sync/library/LibraryFixtures.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

// The holders in a container of their own, their Steam access replaced by the fixture.
class LibraryHoldersTest : public ::testing::Test, public LibraryFixture {
protected:
    // Each override reads the fixture when the provider builds, so a new steamId or localFailure
    // reaches the holders only after that provider is invalidated.
    LibraryHoldersTest()
        : container(Overrides()
                        .add(snapshotCacheProvider, ValueProvider<std::shared_ptr<SnapshotCache>>(
                                                        [this](Ref) { return cache; }))
                        .add(steamIdProvider, ValueProvider<QString>([this](Ref) { return steamId; }))
                        .add(localSteamSnapshotProvider,
                             AsyncProvider<LocalSteamSnapshot>([this](Ref) { return localSnapshot(); }))
                        .add(libraryListServiceProvider,
                             AsyncProvider<LibraryListService>([this](Ref ref) { return makeService(ref); })))
    {
    }

    ~LibraryHoldersTest() override
    {
        // Background refreshes end before the folder and the cache go.
        web.release();
        // Releasing first matters: a held call would never reach answered, and this wait could not
        // succeed.
        spinUntil([this] { return web.answered() == web.calls(); });
    }

    // Fails with localFailure when one is set, and otherwise hands out a copy of the fixture's
    // local snapshot.
    QCoro::Task<LocalSteamSnapshot> localSnapshot()
    {
        if (localFailure)
            std::rethrow_exception(localFailure);
        co_return LocalSteamSnapshot(local);
    }
    QCoro::Task<LibraryListService> makeService(Ref ref)
    {
        // Watching the cache and the Steam id rebuilds the service when either changes. The local
        // snapshot starts empty and is filled below.
        LibraryListService made{ref.watch(snapshotCacheProvider), web.fetch(), {}, ref.watch(steamIdProvider)};
        // Watched as a future, so a failing snapshot fails the service, and invalidating the
        // snapshot provider builds the service again.
        QFuture<LocalSteamSnapshot> snapshot = ref.watchFuture(localSteamSnapshotProvider);
        made.localSnapshot = co_await snapshot;
        co_return made;
    }

    QList<OwnedGame> library() { return await(awaitFuture(container.future(libraryGamesProvider))); }
    QList<OwnedGame> platinums() { return await(awaitFuture(container.future(platinumGamesProvider))); }
    QMap<int, QString> verified() { return await(awaitFuture(container.future(verifiedPlatinumsProvider))); }

    // Wraps a container future in a task so the shared await helper can wait for it.
    template<typename T>
    static QCoro::Task<T> awaitFuture(QFuture<T> future)
    {
        co_return co_await future;
    }

    // Writes a snapshot straight into the cache folder, bypassing the holders. It has one unlocked
    // achievement A and, when complete, a CompletionProof{100, 1}.
    void writeSnapshot(int appId, const QString& name, std::optional<QString> owner, bool complete)
    {
        GameSnapshot snapshot = snapshotOf(appId, {ach(QStringLiteral("A"), true, 5)}, std::move(owner),
                                           complete ? std::optional<CompletionProof>(CompletionProof{100, 1})
                                                    : std::nullopt);
        snapshot.gameName = name;
        const QString directory = await(cache->cacheDirectory());
        await(writeSnapshotFile(SnapshotCache::snapshotFile(directory, appId), snapshot));
    }

    // Null means the local snapshot loads.
    std::exception_ptr localFailure;
    Container container;
};

QStringList names(const QList<OwnedGame>& games)
{
    QStringList list;
    for (const OwnedGame& game : games)
        list.append(game.name);
    return list;
}

} // namespace

TEST_F(LibraryHoldersTest, StoredListShowsAtOnceThenAChangedLibraryRebuildsExactlyOnce)
{
    addInstalled(installed(900, 1));
    storeLibrary(ownedList(2), X);
    QList<OwnedGame> changed = ownedList(3);
    web.script(changed);
    web.script(changed);
    web.hold();
    // Shown while the refresh is held: the two stored games, then installed game 900, which is not
    // in the stored list.
    EXPECT_EQ(appIdsOf(library()), (QList<int>{100, 101, 900}));
    std::vector<QList<int>> shown;
    // Records only values that have data and are not loading.
    Subscription watching = container.listen(libraryGamesProvider, [&](const AsyncValue<QList<OwnedGame>>& value) {
        if (value.hasValue() && !value.isLoading())
            shown.push_back(appIdsOf(value.value()));
    });
    // The refresh must reach the gate before the release, or it would not be held at all.
    ASSERT_TRUE(spinUntil([&] { return web.calls() == 1; })); // the refresh is under way
    web.release();
    // Two answers are used: one by the refresh that finds three games instead of two, and one by
    // the single rebuild it leads to.
    ASSERT_TRUE(spinUntil([&] { return web.answered() == 2; }));
    EXPECT_FALSE(spinUntil([&] { return web.calls() > 2; }, 300)) << "the list settles";
    // A single settled change, with the new game 102 placed before installed 900.
    EXPECT_EQ(shown, (std::vector<QList<int>>{{100, 101, 102, 900}}));
    EXPECT_EQ(storedLibrary(), changed);
}

TEST_F(LibraryHoldersTest, EmptyAnswerKeepsTwelveStoredGamesShownAndStored)
{
    storeLibrary(ownedList(12), X);
    const QByteArray before = readBytes(libraryPath());
    web.script(QList<OwnedGame>{});
    LogCapture log;
    EXPECT_EQ(library(), ownedList(12));
    // One warning comes from the stored list's refresh and one from the rebuild check. The file's
    // bytes stay as they were, and no second call is made.
    ASSERT_TRUE(spinUntil([&] { return log.sink->messages(LogLevel::warning).size() == 2; }));
    EXPECT_EQ(log.sink->messages(LogLevel::warning),
              (QStringList{QStringLiteral("[library] owned-games answered empty over 12 cached → keeping them"),
                           QStringLiteral("[library] owned-games came back empty over 12 shown → not rebuilding")}));
    EXPECT_EQ(readBytes(libraryPath()), before);
    EXPECT_EQ(container.read(libraryGamesProvider).value(), ownedList(12));
    EXPECT_EQ(web.calls(), 1);
}

TEST_F(LibraryHoldersTest, FailedRefreshKeepsTheStoredList)
{
    storeLibrary(ownedList(4), X);
    web.script(transportFailure());
    LogCapture log;
    EXPECT_EQ(library(), ownedList(4));
    // The refresh has failed once its answer is used and a warning is logged. The list stays
    // shown, not loading, and stored.
    ASSERT_TRUE(spinUntil([&] { return web.answered() == 1 && !log.sink->messages(LogLevel::warning).isEmpty(); }));
    EXPECT_EQ(container.read(libraryGamesProvider).value(), ownedList(4));
    EXPECT_FALSE(container.read(libraryGamesProvider).isLoading());
    EXPECT_EQ(storedLibrary(), ownedList(4));
}

TEST_F(LibraryHoldersTest, AnotherAccountsStoredListIsFetchedAnew)
{
    // A list stored for Y is ignored for reader X, so the first showing waits for the web call,
    // whose answer replaces the file.
    storeLibrary(ownedList(4, 500), Y);
    web.script(ownedList(2));
    EXPECT_EQ(library(), ownedList(2));
    EXPECT_EQ(web.calls(), 1);
    EXPECT_EQ(storedLibrary(), ownedList(2));
}

TEST_F(LibraryHoldersTest, NothingToShowFailsTheLibrary)
{
    // With no stored list and no installed game there is nothing to show, so the fetch failure
    // becomes the library's error.
    web.script(transportFailure());
    EXPECT_THROW(library(), HttpFailure);
    EXPECT_TRUE(container.read(libraryGamesProvider).hasError());
}

TEST_F(LibraryHoldersTest, OwnedGamesThatCouldNotBeHadAreAskedForEachMinuteUntilTheyComeThenShownAndStored)
{
    // Virtual time lets the minute between asks pass on advance() instead of in real time.
    VirtualClock clock;
    ClockOverride onVirtualTime(clock);
    struct Row {
        const char* what;
        bool installedGame; // without one the library fails meanwhile
        QList<int> first;
        QList<int> last;
    };
    const Row rows[] = {
        {"the installed games shown meanwhile", true, {900}, {100, 101, 900}},
        {"the library failed meanwhile", false, {}, {100, 101}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh container per row, so holders and their values from the row before do not carry
        // over.
        Container own(Overrides()
                          .add(snapshotCacheProvider,
                               ValueProvider<std::shared_ptr<SnapshotCache>>([this](Ref) { return cache; }))
                          .add(steamIdProvider, ValueProvider<QString>([this](Ref) { return steamId; }))
                          .add(localSteamSnapshotProvider,
                               AsyncProvider<LocalSteamSnapshot>([this](Ref) { return localSnapshot(); }))
                          .add(libraryListServiceProvider,
                               AsyncProvider<LibraryListService>([this](Ref ref) { return makeService(ref); })));
        QFile::remove(libraryPath());
        local = {};
        if (row.installedGame)
            addInstalled(installed(900, 1));
        // A new fake starts with zero counts and this row's script. Fetch functions made from the
        // old one keep the old state.
        web = FakeOwnedGames();
        web.script(transportFailure()); // the build
        web.script(transportFailure()); // a minute later
        web.script(ownedList(2));       // two minutes later
        web.script(ownedList(2));       // the stored list's own background refresh
        LogCapture log;
        std::vector<QList<int>> shown;
        bool failed = false;
        Subscription watching = own.listen(
            libraryGamesProvider,
            [&](const AsyncValue<QList<OwnedGame>>& value) {
                if (value.isLoading())
                    return;
                if (value.hasError())
                    failed = true;
                else
                    shown.push_back(appIdsOf(value.value()));
            },
            true);
        // With installed game 900 the build still shows a list; without it, the library reports an
        // error.
        ASSERT_TRUE(spinUntil([&] { return failed || !shown.empty(); }));
        EXPECT_EQ(failed, !row.installedGame);
        EXPECT_EQ(shown, row.installedGame ? std::vector<QList<int>>{row.first} : std::vector<QList<int>>{});

        clock.advance(59s);
        EXPECT_FALSE(spinUntil([&] { return web.calls() > 1; }, 100)) << "not before a minute";
        clock.advance(1s);
        // At one minute the second scripted failure is used, and nothing is stored yet.
        ASSERT_TRUE(spinUntil([&] { return web.answered() == 2; }));
        EXPECT_FALSE(storedLibrary());
        clock.advance(60s);
        // Another minute later the third call succeeds, and the two owned games appear before
        // installed 900 when that game is present.
        ASSERT_TRUE(spinUntil([&] { return !shown.empty() && shown.back() == row.last; }));
        EXPECT_EQ(storedLibrary(), ownedList(2));
        // The fourth answer goes to the background refresh of the now stored list.
        ASSERT_TRUE(spinUntil([&] { return web.answered() == 4; }));
        clock.advance(10min);
        EXPECT_FALSE(spinUntil([&] { return web.calls() > 4; }, 100)) << "nothing more is asked once they came";
        EXPECT_EQ(shown.back(), row.last);
        // The failure is said by the build that went without; the asks after it are quiet.
        EXPECT_EQ(log.sink->messages(LogLevel::warning).size(), row.installedGame ? 1 : 0)
            << log.sink->messages(LogLevel::warning).join(QLatin1Char('\n')).toStdString();
        watching.close();
    }
}

TEST_F(LibraryHoldersTest, WithoutASteamIdNoOwnedGamesAreAskedForNowOrLater)
{
    VirtualClock clock;
    ClockOverride onVirtualTime(clock);
    // An empty Steam id leaves only the installed game, and no call is made even as the virtual
    // clock runs five minutes.
    steamId.clear();
    addInstalled(installed(900, 1));
    EXPECT_EQ(appIdsOf(library()), QList<int>{900});
    clock.advance(5min);
    EXPECT_FALSE(spinUntil([&] { return web.calls() > 0; }, 100));
}

TEST_F(LibraryHoldersTest, UnreadableLocalInstallationFailsTheLibraryWithItsError)
{
    localFailure = std::make_exception_ptr(StorageError(QStringLiteral("no Steam folder")));
    // The local snapshot error reaches the library unchanged, and the web is never asked.
    EXPECT_THROW(library(), StorageError);
    EXPECT_EQ(web.calls(), 0);
}

TEST_F(LibraryHoldersTest, GameNamePrefersTheInstalledNameThenTheLibrarys)
{
    addInstalled(installed(10, 1, QStringLiteral("Installed Ten")));
    // An empty but non-null name stays empty through installed(), so the library's name for 20 is
    // used.
    addInstalled(installed(20, 1, QStringLiteral("")));
    // Game 30 has no schema count and is absent from the library, yet its installed name is still
    // given.
    addInstalled(installed(30, 1, QStringLiteral("Not In Library")), false);
    web.script(QList<OwnedGame>{OwnedGame{10, QStringLiteral("Owned Ten"), 5, true},
                                OwnedGame{20, QStringLiteral("Owned Twenty"), 4, true},
                                OwnedGame{40, QStringLiteral(""), 3, true}});
    struct Case {
        int appId;
        QString name;
    };
    // Loads the library first so the name holders read a finished list.
    library();
    const QList<Case> cases{{10, QStringLiteral("Installed Ten")}, {20, QStringLiteral("Owned Twenty")},
                            {30, QStringLiteral("Not In Library")}, {40, QString()}, {50, QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appId);
        EXPECT_EQ(container.read(gameNameProvider(c.appId)), c.name);
    }
}

TEST_F(LibraryHoldersTest, VerifiedMapHoldsTheCurrentAccountsCompletionsOnly)
{
    // Only 1 is both owned by X and complete, and 3 plays the same part for Y. 4 has no owner, and
    // 5 is unreadable and must not stop the scan.
    writeSnapshot(1, QStringLiteral("X done"), X, true);
    writeSnapshot(2, QStringLiteral("X unproven"), X, false);
    writeSnapshot(3, QStringLiteral("Y done"), Y, true);
    writeSnapshot(4, QStringLiteral("nobody's"), std::nullopt, true);
    ASSERT_TRUE(writeBytes(await(cache->cacheDirectory()) + QStringLiteral("/5.acp"), "damaged"));
    struct Case {
        QString steamId;
        QMap<int, QString> verified;
    };
    const QList<Case> cases{
        {X, {{1, QStringLiteral("X done")}}},
        {Y, {{3, QStringLiteral("Y done")}}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steamId.toStdString());
        steamId = c.steamId;
        // Invalidating the Steam id rebuilds the verified map for the new account.
        container.invalidate(steamIdProvider);
        EXPECT_EQ(verified(), c.verified);
        // Each scan catches up with the cache's count of completion changes.
        EXPECT_EQ(cache->completionChangesSeen(), cache->completionChanges());
    }
    // The last case left the Steam id empty.
    EXPECT_EQ(platinums(), QList<OwnedGame>()); // no account, no platinums
}

TEST_F(LibraryHoldersTest, PlatinumsComeInLibraryOrderThenByNameByCharacterCode)
{
    web.script(QList<OwnedGame>{owned(10, 300), owned(20, 200), owned(30, 100)});
    addInstalled(installed(96, 1, QStringLiteral("Installed Name")), false);
    // Completed games 10 and 30 are in the library. 20 is owned but not complete, so it never
    // shows.
    for (int appId : {30, 10})
        writeSnapshot(appId, QStringLiteral("snapshot name"), X, true);
    writeSnapshot(99, QStringLiteral("Zeta"), X, true);
    writeSnapshot(98, QStringLiteral("alpha"), X, true);
    writeSnapshot(97, QStringLiteral("Beta"), X, true);
    // Without a snapshot name, 96 falls back to its installed name and 95 to its app id as text.
    writeSnapshot(96, QString(), X, true);
    writeSnapshot(95, QString(), X, true);

    // While the library loads every game is in the name-sorted part.
    web.hold();
    // With the library held, all seven sort by name on character codes: digits come before
    // capitals and capitals before lower case. So 95 comes first and alpha comes after Zeta.
    const QList<OwnedGame> early = platinums();
    EXPECT_EQ(names(early), (QStringList{QStringLiteral("95"), QStringLiteral("Beta"), QStringLiteral("Installed Name"),
                                         QStringLiteral("Zeta"), QStringLiteral("alpha"), QStringLiteral("snapshot name"),
                                         QStringLiteral("snapshot name")}));
    // The two entries named snapshot name end the list, with 10 before 30.
    EXPECT_EQ(appIdsOf(early).mid(5), (QList<int>{10, 30}));
    // Entries not taken from the library carry playtime 0 and stats true.
    EXPECT_EQ(early.front(), (OwnedGame{95, QStringLiteral("95"), 0, true}));

    web.release();
    library();
    // Waits for the list rebuilt on the library, recognised by game 10 in the lead.
    ASSERT_TRUE(spinUntil([&] {
        const auto value = container.read(platinumGamesProvider);
        return !value.isLoading() && value.hasValue() && value.value().size() == 7 && value.value().front().appid == 10;
    }));
    const QList<OwnedGame> settled = container.read(platinumGamesProvider).value();
    // Library games come first in library order, 10 at 300 before 30 at 100. The rest follow by
    // name: 95, Beta, Installed Name, Zeta, alpha.
    EXPECT_EQ(appIdsOf(settled), (QList<int>{10, 30, 95, 97, 96, 99, 98}));
    EXPECT_EQ(settled.mid(0, 2), (QList<OwnedGame>{owned(10, 300), owned(30, 100)})) << "the library's own records";
}

TEST_F(LibraryHoldersTest, ALibraryListThatFailedToRebuildGivesNamesAndPlatinumsNothing)
{
    web.script(QList<OwnedGame>{owned(20, 300)});
    writeSnapshot(20, QStringLiteral("Snapshot Twenty"), X, true);
    library();
    std::optional<AsyncValue<QList<OwnedGame>>> platinumList;
    Subscription showcase = container.listen(
        platinumGamesProvider, [&](const AsyncValue<QList<OwnedGame>>& value) { platinumList = value; }, true);
    // Waits for the first settled list built on the library.
    ASSERT_TRUE(spinUntil([&] { return platinumList && platinumList->settledValue(); }));
    EXPECT_EQ(platinumList->value(), QList<OwnedGame>{owned(20, 300)}) << "the library's own record";
    EXPECT_EQ(container.read(gameNameProvider(20)), owned(20, 300).name);

    // The rebuild fails (the installation can no longer be read): the list holds
    // nothing now, whatever it showed before.
    localFailure = std::make_exception_ptr(StorageError(QStringLiteral("no Steam folder")));
    // Makes the service rebuild on a failing snapshot.
    container.invalidate(localSteamSnapshotProvider);
    ASSERT_TRUE(spinUntil([&] { return container.read(libraryGamesProvider).hasError(); }));
    // With the library in error, game 20 has no name even though it had one before.
    EXPECT_EQ(container.read(gameNameProvider(20)), QString());
    // The platinum list is rebuilt from the snapshot alone, recognised by playtime 0.
    ASSERT_TRUE(spinUntil([&] { return platinumList && platinumList->settledValue() && platinumList->value().front().playtime_forever == 0; }));
    EXPECT_EQ(platinumList->value(), (QList<OwnedGame>{OwnedGame{20, QStringLiteral("Snapshot Twenty"), 0, true}}));
    showcase.close();
}

TEST_F(LibraryHoldersTest, CompletionWritesRescanThePlatinumsOnlyWhenACompletionChanged)
{
    // A holder that writes snapshots and then tells the platinum list.
    int writes = 0;
    // Plays a holder that writes snapshots: every run calls refreshPlatinumsAfterCompletionChange
    // and counts itself.
    const ValueProvider<int> writer([&](Ref ref) {
        refreshPlatinumsAfterCompletionChange(ref, *ref.read(snapshotCacheProvider));
        return ++writes;
    });
    container.read(writer); // before the platinum list exists: nothing to refresh
    // The refresh call must not create the verified holder on its own.
    EXPECT_FALSE(container.exists(verifiedPlatinumsProvider));

    // Keeps the verified holder alive so later refreshes have something to act on.
    Subscription watching = container.listen(verifiedPlatinumsProvider, [](const AsyncValue<QMap<int, QString>>&) {});
    EXPECT_EQ(verified(), (QMap<int, QString>()));

    // A file appears without a counted completion change: the map is not rescanned.
    writeSnapshot(1, QStringLiteral("One"), X, true);
    // Invalidating and then reading reruns the writer, and with it the refresh call.
    container.invalidate(writer);
    container.read(writer);
    EXPECT_EQ(verified(), (QMap<int, QString>()));

    // A counted change: the map is scanned again.
    cache->countCompletionChange(CompletionProof{100, 1}, std::nullopt);
    container.invalidate(writer);
    container.read(writer);
    EXPECT_EQ(verified(), (QMap<int, QString>{{1, QStringLiteral("One")}}));
    EXPECT_EQ(cache->completionChangesSeen(), cache->completionChanges());
}
