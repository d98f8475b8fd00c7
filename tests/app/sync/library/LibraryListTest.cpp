/*
 * Checks the owned-games list code against a scripted web answer, a library file on disk and
 * installed games from LibraryFixture. fetchOwnedGamesAndCache filters and orders the fetched
 * games, then writes them to the library file unless that would empty a non-empty list stored for
 * the same account. loadLibraryGames prefers the stored file, then a fetch, then the installed
 * games alone. refreshLibraryInBackground reports whether a newly stored list differs from the one
 * shown, and appendInstalledGames and installedGameName cover how installed games join the list.
 * Each test reads its outcome from the returned struct, the stored file, the web call count and
 * captured log lines.
 */
#include "app/sync/library/LibraryList.h"
#include "tests/app/sync/library/LibraryFixtures.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// Joins gtest with the shared library fixture, which gives the tests their scripted web answers,
// installed games and library file helpers.
class LibraryListTest : public ::testing::Test, public LibraryFixture {};

} // namespace

TEST_F(LibraryListTest, FetchKeepsGamesWithStatsMostPlayedFirstTiesByAppIdAndStoresThem)
{
    // Game 99 has no stats and is dropped. The rest are ordered by playtime, highest first: 10
    // (50), then 20 and 30 tied at 5 in ascending app id, then 5 (0), giving 10, 20, 30, 5.
    web.script(QList<OwnedGame>{owned(30, 5), owned(10, 50), owned(99, 500, false), owned(20, 5), owned(5, 0)});
    const OwnedGamesFetch fetched = await(fetchOwnedGamesAndCache(service()));
    EXPECT_EQ(appIdsOf(fetched.games), (QList<int>{10, 20, 30, 5}));
    EXPECT_TRUE(fetched.written);
    // The library file holds exactly the returned list, order included.
    EXPECT_EQ(storedLibrary(), fetched.games);

    // The same library in another order gives the identical list.
    web.script(QList<OwnedGame>{owned(5, 0), owned(20, 5), owned(30, 5), owned(10, 50)});
    EXPECT_EQ(await(fetchOwnedGamesAndCache(service())).games, fetched.games);
}

TEST_F(LibraryListTest, EmptyAnswerNeverReplacesANonEmptyStoredList)
{
    // One row per starting state of the library file: what is stored, under whose account, and
    // whether the empty fetch should be written and warned about.
    struct Case {
        const char* what;
        std::optional<QList<OwnedGame>> stored;
        QString storedOwner;
        bool written;
        bool warned;
    };
    // Only a non-empty list stored under the same account (X) is protected. An empty stored list,
    // or one stored for another account (Y), is overwritten with the empty result.
    const QList<Case> cases{
        {"12 stored", ownedList(12), X, false, true},
        {"nothing stored", std::nullopt, X, true, false},
        {"an empty list stored", QList<OwnedGame>{}, X, true, false},
        {"another account's list stored", ownedList(12), Y, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a library file, so one case's write cannot leak into the next.
        QFile::remove(libraryPath());
        if (c.stored)
            storeLibrary(*c.stored, c.storedOwner);
        // Raw bytes taken before the fetch let the protected case prove the file was not rewritten
        // at all, not merely rewritten with equal content.
        const QByteArray before = readBytes(libraryPath());
        LogCapture log;
        // Only games without stats is as empty as no games.
        web.script(QList<OwnedGame>{owned(7, 100, false)});
        const OwnedGamesFetch fetched = await(fetchOwnedGamesAndCache(service()));
        EXPECT_TRUE(fetched.games.isEmpty());
        EXPECT_EQ(fetched.written, c.written);
        if (c.written) {
            EXPECT_EQ(storedLibrary(), QList<OwnedGame>());
        } else {
            EXPECT_EQ(readBytes(libraryPath()), before);
        }
        // The warning names the 12 cached games being kept, so it appears only in the protected
        // case.
        EXPECT_EQ(log.sink->messages(LogLevel::warning).contains(
                      QStringLiteral("[library] owned-games answered empty over 12 cached → keeping them")),
                  c.warned);
    }
}

TEST_F(LibraryListTest, FailedWriteStillAnswersTheFetchedList)
{
    // From here on, writes to the library file fail, while the web answer still arrives.
    blockLibraryWrites();
    web.script(ownedList(2));
    LogCapture log;
    const OwnedGamesFetch fetched = await(fetchOwnedGamesAndCache(service()));
    EXPECT_EQ(fetched.games, ownedList(2));
    // written reports the failed store, but games is still the fetched list, and the cache message
    // is the only error line.
    EXPECT_FALSE(fetched.written);
    EXPECT_EQ(log.sink->messages(LogLevel::error),
              QStringList{QStringLiteral("[cache] library write failed (live data unaffected)")});
}

TEST_F(LibraryListTest, FetchFailuresPropagate)
{
    web.script(transportFailure());
    // A transport failure is rethrown as HttpFailure rather than turned into an empty list, and no
    // library file is created.
    EXPECT_THROW(await(fetchOwnedGamesAndCache(service())), HttpFailure);
    EXPECT_FALSE(QFileInfo::exists(libraryPath()));
}

TEST_F(LibraryListTest, LoadShowsTheStoredListWithoutARequest)
{
    // The stored list holds app ids 100 and 101, and installed game 900 is appended after them.
    storeLibrary(ownedList(2), X);
    addInstalled(installed(900, 10));
    const LibraryGamesLoad load = await(loadLibraryGames(service()));
    EXPECT_EQ(appIdsOf(load.games), (QList<int>{100, 101, 900}));
    EXPECT_EQ(load.cachedOwned, ownedList(2));
    // Zero web calls: a stored list is shown without fetching, and cachedOwned hands it back to
    // the caller.
    EXPECT_EQ(web.calls(), 0);
}

TEST_F(LibraryListTest, LoadWithoutAStoredListFetchesOrFallsBackToTheInstalledGames)
{
    // fetched means the owned list plus installed games. installedOnly means the fetch failed but
    // installed games exist. throws means the fetch failed and nothing is installed.
    enum class Outcome { fetched, installedOnly, throws };
    struct Case {
        const char* what;
        FakeOwnedGames::Answer answer;
        int installedWithSchema;
        Outcome outcome;
        QString warning;
        QString error;
    };
    const QList<Case> cases{
        {"fetched", ownedList(2), 1, Outcome::fetched, {}, {}},
        {"fetched with nothing installed", ownedList(2), 0, Outcome::fetched, {}, {}},
        {"no network, 3 installed", transportFailure(), 3, Outcome::installedOnly,
         QStringLiteral("[library] owned-games fetch failed (%1) → 3 installed games").arg(transportMessage), {}},
        {"other failure, 1 installed", otherFailure(), 1, Outcome::installedOnly, {},
         QStringLiteral("[library] owned-games fetch errored")},
        {"no network, nothing installed", transportFailure(), 0, Outcome::throws, {}, {}},
        {"other failure, nothing installed", otherFailure(), 0, Outcome::throws, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(libraryPath());
        // Clears the installed games left by the previous case.
        local = {};
        // Installed last played 1, 3, 2: shown newest first. One more without a schema
        // never counts.
        const qint64 played[] = {1, 3, 2};
        for (int i = 0; i < c.installedWithSchema; ++i)
            addInstalled(installed(900 + i, played[i]));
        // Game 800 is installed without a schema and has the highest last-played value, yet it
        // appears in no expected list.
        addInstalled(installed(800, 99), false);
        web.script(c.answer);
        LogCapture log;
        // With a failed fetch and no installed game that has a schema, there is nothing to show,
        // so the load throws.
        if (c.outcome == Outcome::throws) {
            EXPECT_ANY_THROW(await(loadLibraryGames(service())));
            continue;
        }
        const LibraryGamesLoad load = await(loadLibraryGames(service()));
        EXPECT_FALSE(load.cachedOwned);
        EXPECT_EQ(load.ownedMissing, c.outcome == Outcome::installedOnly);
        // Expected order: owned 100 and 101 from the fetch, then installed games newest first, 901
        // (played 3), 902 (2), 900 (1), keeping only the first installedWithSchema of them. For 1
        // installed game that leaves just 900.
        QList<int> expected = c.outcome == Outcome::fetched ? QList<int>{100, 101} : QList<int>{};
        const QList<int> installedOrder{901, 902, 900};
        for (int appId : installedOrder) {
            if (appId - 900 < c.installedWithSchema)
                expected.append(appId);
        }
        EXPECT_EQ(appIdsOf(load.games), expected);
        EXPECT_EQ(log.sink->messages(LogLevel::warning), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        EXPECT_EQ(log.sink->messages(LogLevel::error), c.error.isEmpty() ? QStringList() : QStringList{c.error});
        // For a non-transport failure, the last captured record also has its error field set.
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(log.sink->records().back().error);
        }
    }
}

TEST_F(LibraryListTest, WithoutASteamIdNothingIsAskedAndTheInstalledGamesAreTheList)
{
    // With an empty Steam ID there is no account to ask, so the web is never called and no
    // fallback warning is logged.
    steamId.clear();
    struct Case {
        const char* what;
        int installedWithSchema;
        QList<int> expected;
    };
    // Installed games are played at 0 and 1, so newest first gives 901 then 900. With nothing
    // installed the list is empty rather than an error, and ownedMissing stays false.
    for (const Case& c : {Case{"two installed", 2, {901, 900}}, Case{"nothing installed", 0, {}}}) {
        SCOPED_TRACE(c.what);
        local = {};
        for (int i = 0; i < c.installedWithSchema; ++i)
            addInstalled(installed(900 + i, i));
        LogCapture log;
        const LibraryGamesLoad load = await(loadLibraryGames(service()));
        EXPECT_EQ(appIdsOf(load.games), c.expected);
        EXPECT_FALSE(load.ownedMissing);
        EXPECT_EQ(web.calls(), 0);
        EXPECT_TRUE(log.sink->messages(LogLevel::warning).isEmpty());
        EXPECT_TRUE(log.sink->messages(LogLevel::error).isEmpty());
    }
}

TEST_F(LibraryListTest, NothingToShowFailsWithTheFetchsOwnError)
{
    web.script(transportFailure());
    try {
        await(loadLibraryGames(service()));
        ADD_FAILURE() << "no failure";
    } catch (const HttpFailure& failure) {
        // The thrown failure is the fetch's own HttpFailure, with the transport message intact.
        EXPECT_EQ(failure.message(), transportMessage);
    }
}

TEST_F(LibraryListTest, BackgroundRefreshAsksForARebuildOnlyForADifferentStoredList)
{
    const QList<OwnedGame> shown = ownedList(12);
    QList<OwnedGame> changed = shown;
    // changed differs from shown only in the first game's playtime (+60), enough to make the fresh
    // list differ.
    changed[0].playtime_forever += 60;
    struct Case {
        const char* what;
        FakeOwnedGames::Answer answer;
        bool writesBlocked;
        bool rebuild;
        LogLevel level;
        QString line; // empty: nothing logged at warning or error level
    };
    // Only a fresh list that differs and was stored asks for a rebuild. An empty answer, a failed
    // store and fetch failures all keep the shown list, and each case with a line logs it at its
    // level.
    const QList<Case> cases{
        {"changed and stored", changed, false, true, LogLevel::warning, {}},
        {"unchanged", shown, false, false, LogLevel::warning, {}},
        {"empty over the shown list", QList<OwnedGame>{}, false, false, LogLevel::warning,
         QStringLiteral("[library] owned-games came back empty over 12 shown → not rebuilding")},
        {"changed but not stored", changed, true, false, LogLevel::warning,
         QStringLiteral("[library] fresh list could not be cached → keeping the shown one (no rebuild loop)")},
        {"no network", transportFailure(), false, false, LogLevel::warning,
         QStringLiteral("[library] background refresh failed: %1").arg(transportMessage)},
        {"other failure", otherFailure(), false, false, LogLevel::error,
         QStringLiteral("[library] background refresh errored")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes any directory at the library's .tmp path before each case, so every case starts
        // from the same state.
        QDir(libraryPath() + QStringLiteral(".tmp")).removeRecursively();
        storeLibrary(shown, X);
        if (c.writesBlocked)
            blockLibraryWrites();
        web.script(c.answer);
        LogCapture log;
        EXPECT_EQ(await(refreshLibraryInBackground(service(), shown)), c.rebuild);
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(log.sink->messages(c.level).contains(c.line)) << log.sink->messages().join('\n').toStdString();
        } else {
            EXPECT_EQ(log.sink->messages(LogLevel::warning), QStringList());
        }
        // The stored file changes only when a rebuild is asked for; in every other case it still
        // holds the shown list.
        EXPECT_EQ(storedLibrary(), c.rebuild ? changed : shown);
    }
}

TEST_F(LibraryListTest, InstalledGamesAreAppendedOnlyWhenNotOwnedAndWithALocalSchema)
{
    // Owned list as fetched: 10 with stats. 20 is owned without stats and so not in it.
    const QList<OwnedGame> ownedPart{owned(10, 300)};
    addInstalled(installed(10, 500));                          // owned: listed once, in the owned part
    addInstalled(installed(20, 100));                          // owned without stats, installed with schema
    addInstalled(installed(30, 200), false);                   // no schema: never
    addInstalled(installed(40, std::nullopt));                 // never played: after a game played at 0
    addInstalled(installed(50, 0));
    addInstalled(installed(60, 400));
    addInstalled(installed(60, 400, QStringLiteral("Dup")));   // a second library folder: listed once
    addInstalled(installed(qint64(1) << 40, 900));             // not an app id
    const QList<OwnedGame> games = appendInstalledGames(service(), ownedPart);
    // The owned part comes first, unchanged. After it come installed games that are not in it and
    // have a schema and a valid app id, each listed once, by last played descending with
    // never-played last: 60 (400), 20 (100), 50 (0), 40 (none). Appended entries carry playtime 0
    // and a true flag.
    EXPECT_EQ(games, (QList<OwnedGame>{owned(10, 300), OwnedGame{60, QStringLiteral("Installed 60"), 0, true},
                                       OwnedGame{20, QStringLiteral("Installed 20"), 0, true},
                                       OwnedGame{50, QStringLiteral("Installed 50"), 0, true},
                                       OwnedGame{40, QStringLiteral("Installed 40"), 0, true}}));
}

TEST_F(LibraryListTest, InstalledNameIsTheFirstNonEmptyOne)
{
    const QList<InstalledGame> games{installed(10, 1, QStringLiteral("")), installed(10, 1, QStringLiteral("Ten")),
                                     installed(10, 1, QStringLiteral("Later"))};
    // The first entry's empty name is skipped and later names for the same id are ignored. An id
    // with no entry gives a null QString.
    EXPECT_EQ(installedGameName(games, 10), QStringLiteral("Ten"));
    EXPECT_EQ(installedGameName(games, 11), QString());
}
