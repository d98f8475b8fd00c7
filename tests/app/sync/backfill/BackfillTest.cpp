/*
 * Tests the backfill pass, which re-checks games that look finished but carry no completion proof,
 * using a fixture that swaps every outside source of BackfillService for lambdas over member
 * tables. Each test fills those tables (local stats files, local lists, catalogs, store items and
 * exceptions to throw), builds a service through service(), and runs candidate selection, a whole
 * pass, a single game or the store-name lookup. Reads made through the fake stats queue only start
 * as the virtual clock moves, so passes and single games go through runOnClock, while the other
 * calls use await.
 */
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/sync/backfill/BackfillService.h"
#include "engine/http/HttpFailure.h"
#include "tests/app/sync/progress/ProgressFixtures.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// The members are the fake data behind the service's callbacks. The callbacks capture this and
// read the members at call time, so a test may change a table after service() and even while a
// pass runs.
class BackfillTest : public ::testing::Test, public CacheFixture {
protected:
    FakeStatsSources sources;
    LocalSteamSnapshot local;
    QHash<int, QList<Achievement>> localLists;
    // An entry here makes localRead throw for that app id. It is checked before localLists, so a
    // failure wins over a served list.
    std::map<int, std::exception_ptr> localFailures;
    QHash<int, GameAchievementCatalog> catalogs;
    std::map<int, std::exception_ptr> catalogFailures;
    QHash<int, StoreItem> storeItems;
    std::exception_ptr storeFailure;
    // communityBackoffUntil returns this value as it stands. The pass test sets it part-way
    // through a run from beforeBackoffCheck.
    std::optional<qint64> backoffUntil;
    // Runs just before each back-off query, so a test can switch back-off on at a chosen point,
    // here once enough reads have been made.
    std::function<void()> beforeBackoffCheck;

    // The service keeps lambdas that point at this fixture, so the fixture must outlive every task
    // the returned service starts.
    BackfillService service()
    {
        BackfillService made;
        made.cache = cache;
        made.statsQueue = sources.queue();
        made.communityBackoffUntil = [this]() {
            if (beforeBackoffCheck)
                beforeBackoffCheck();
            return backoffUntil;
        };
        made.localSource = [this](int appId) { return localRead(appId); };
        made.gameAchievements = [this](int appId) { return catalogRead(appId); };
        // Ignores which ids were asked for and answers with the whole storeItems table, or throws
        // storeFailure.
        made.storeNames = [this](QList<int>) { return storeRead(); };
        made.localSnapshot = local;
        made.steamId = X;
        return made;
    }
    // An app with neither a failure nor a list answers nullopt. The single-game table uses that as
    // "local files not served".
    QCoro::Task<std::optional<QList<Achievement>>> localRead(int appId)
    {
        if (const auto it = localFailures.find(appId); it != localFailures.end())
            std::rethrow_exception(it->second);
        co_return localLists.contains(appId) ? std::optional<QList<Achievement>>(localLists.value(appId)) : std::nullopt;
    }
    // Works like localRead: a registered failure is thrown first, and an app with no catalog
    // answers nullopt.
    QCoro::Task<std::optional<GameAchievementCatalog>> catalogRead(int appId)
    {
        if (const auto it = catalogFailures.find(appId); it != catalogFailures.end())
            std::rethrow_exception(it->second);
        co_return catalogs.contains(appId) ? std::optional<GameAchievementCatalog>(catalogs.value(appId)) : std::nullopt;
    }
    QCoro::Task<QHash<int, StoreItem>> storeRead()
    {
        if (storeFailure)
            std::rethrow_exception(storeFailure);
        co_return storeItems;
    }

    // Makes a game look finished in the local files, with a schema count equal to the stats file
    // count and a stats file stamped with the fixture's current time. Unequal counts (23 of 24) or
    // a zero count do not make a candidate.
    void finishedLocally(int appId, int count)
    {
        local.schemaAchievementCounts[appId] = count;
        local.statsFiles[appId] = StatsFileSummary{QDateTime::fromSecsSinceEpoch(now()), count};
    }
    // Runs a task to its end while the virtual clock moves on, so spaced reads start.
    template<typename T>
    T runOnClock(QCoro::Task<T> task)
    {
        // shareTask turns the coroutine into a future the loop can poll. Each turn moves the
        // virtual clock by Duration(250) and lets queued events run for up to 5 ms. A task that
        // never finishes keeps this loop spinning.
        QFuture<T> future = shareTask(std::move(task));
        while (!future.isFinished()) {
            clock.advance(Clock::Duration(250));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return future.result();
    }
    // Distinct names ACH_0 to ACH_{total-1}. catalogOf(4) next to three unlocked local
    // achievements gives a catalog that lists one more.
    static GameAchievementCatalog catalogOf(int total)
    {
        GameAchievementCatalog catalog;
        for (int i = 0; i < total; ++i)
            catalog.names.insert(QStringLiteral("ACH_%1").arg(i));
        return catalog;
    }
    // A Community answer that failed with SteamProfileNotPublic. In the single-game table every
    // case built on it is written, if at all, with source "local", so the service falls back to
    // the local list and the catalog.
    static CommunityStatsAnswer privateProfile(int appId)
    {
        return CommunityStatsAnswer{false, {}, std::make_exception_ptr(SteamProfileNotPublic(appId))};
    }
};

} // namespace

// Candidates are games whose local files show every achievement unlocked, plus cached finished
// snapshots that no other account owns, minus those already verified for this account, in
// ascending order. A local finish brings back a game that another account's snapshot would
// otherwise exclude, as 500 shows.
TEST_F(BackfillTest, CandidatesAreLocallyFinishedOrCachedFinishedGamesMinusVerifiedOnesAscending)
{
    finishedLocally(200, 24);
    store(100, achievementsOf(3, 3), 1000);                                     // finished, no owner
    store(300, achievementsOf(3, 3), 1000, X, CompletionProof{1000, 3});        // already verified
    finishedLocally(300, 3);
    store(400, achievementsOf(3, 3), 1000, Y);                                  // another account's
    store(500, achievementsOf(3, 3), 1000, Y);                                  // another account's ...
    finishedLocally(500, 3);                                                    // ... but finished here
    store(600, achievementsOf(2, 3), 1000, X);                                  // not finished
    local.schemaAchievementCounts[700] = 24;                                    // stats file short of it
    local.statsFiles[700] = StatsFileSummary{QDateTime::fromSecsSinceEpoch(1000), 23};
    local.schemaAchievementCounts[800] = 0;                                     // nothing to unlock
    local.statsFiles[800] = StatsFileSummary{QDateTime::fromSecsSinceEpoch(1000), 0};

    EXPECT_EQ(await(backfillCandidates(service())), (QList<int>{100, 200, 500}));
}

// Seven candidates go in batches of three: 1 to 3, then 4 to 6. The hook turns back-off on once
// four reads are recorded, during the second batch. The check before the third batch sees it, so
// six games are confirmed and 7 is never read.
TEST_F(BackfillTest, PassWalksBatchesOfThreeAndStopsBeforeABatchWhileTheKeylessPathBacksOff)
{
    for (int appId = 1; appId <= 7; ++appId) {
        finishedLocally(appId, 2);
        sources.answers[appId] = statsOf(2, 2);
    }
    // App 1 takes its store name. App 2's store entry has an empty name, so its installed-game
    // name is used instead, as the checks on stored(1) and stored(2) show.
    storeItems[1] = StoreItem{1, QStringLiteral("Store One"), {}, {}, {}};
    storeItems[2] = StoreItem{2, QString(), {}, {}, {}};
    local.installedGames.append(InstalledGame{2, QStringLiteral("Installed Two"), {}, {}});
    // The Community reader goes into back-off while the second batch runs.
    const qint64 until = clock.nowMs() + 300'000;
    beforeBackoffCheck = [&] {
        if (sources.calls.size() >= 4)
            backoffUntil = until;
    };
    ProgressLogCapture log;

    // runBackfill returns how many games it confirmed.
    EXPECT_EQ(runOnClock(runBackfill(service())), 6);
    EXPECT_EQ(sources.calls.size(), 6u);
    for (const auto& call : sources.calls)
        EXPECT_TRUE(call.scan) << "backfill reads are marked as scan traffic";
    EXPECT_EQ(log.sink->messages(LogLevel::info),
              (QStringList{QStringLiteral("[backfill] 7 game(s) look finished and were never verified"),
                           QStringLiteral("[backfill] stopping early — the keyless path is in backoff until %1")
                               .arg(QDateTime::fromMSecsSinceEpoch(until).toLocalTime().toString(Qt::ISODate)),
                           QStringLiteral("[backfill] 6 of 7 confirmed")}));
    EXPECT_EQ(stored(1)->gameName, QStringLiteral("Store One"));
    EXPECT_EQ(stored(2)->gameName, QStringLiteral("Installed Two"));
    EXPECT_TRUE(stored(6)->completion.has_value());
    EXPECT_FALSE(stored(7).has_value()) << "the batch after the stop never ran";
    EXPECT_EQ(await(backfillCandidates(service())), QList<int>{7}) << "confirmed games leave the candidates";
}

// A service with no steam id, and a pass with no candidates, both return 0 without a single read
// or log line.
TEST_F(BackfillTest, PassWithoutAccountOrCandidatesDoesNothing)
{
    ProgressLogCapture log;
    BackfillService noAccount = service();
    noAccount.steamId.clear();
    finishedLocally(1, 2);
    EXPECT_EQ(await(runBackfill(noAccount)), 0);
    // Clears the local snapshot, so the next service built has no locally finished game.
    local = LocalSteamSnapshot();
    EXPECT_EQ(await(runBackfill(service())), 0);
    EXPECT_TRUE(sources.calls.empty());
    EXPECT_TRUE(log.sink->messages().isEmpty());
}

// Each row runs backfillGame on a game of its own. A stats answer decides the game on its own
// terms: 3 of 3 is confirmed and written as "web", 2 of 3 is written unconfirmed. For a private
// profile, a non-empty local list with a catalog of equal size is confirmed as "local", a catalog
// with one more is written unconfirmed, and no catalog, no list or an empty list writes nothing. A
// connection failure logs a warning, any other exception logs an error, and a blocked write
// returns false.
TEST_F(BackfillTest, GameIsConfirmedOnlyWhenItsWrittenSnapshotCarriesACompletion)
{
    HttpRequest request;
    const HttpFailure offline(HttpFailureKind::connectionError, request, std::nullopt, QStringLiteral("offline"));
    enum class Stats { allUnlocked, oneLocked, privateProfile };
    struct Case {
        const char* what;
        Stats stats;
        std::optional<QList<Achievement>> localList;
        std::optional<GameAchievementCatalog> catalog;
        std::exception_ptr failure; // of the catalog read
        bool blockWrite;
        bool confirmed;
        std::optional<QString> source; // of the written snapshot; none: nothing written
        QString warning;
        QString error;
    };
    const std::vector<Case> cases{
        {"stats all unlocked", Stats::allUnlocked, std::nullopt, std::nullopt, nullptr, false, true, QStringLiteral("web"),
         {}, {}},
        {"stats with one locked", Stats::oneLocked, std::nullopt, std::nullopt, nullptr, false, false,
         QStringLiteral("web"), {}, {}},
        {"local files and a matching catalog", Stats::privateProfile, achievementsOf(3, 3), catalogOf(3), nullptr, false,
         true, QStringLiteral("local"), {}, {}},
        {"catalog lists one more", Stats::privateProfile, achievementsOf(3, 3), catalogOf(4), nullptr, false, false,
         QStringLiteral("local"), {}, {}},
        {"no catalog", Stats::privateProfile, achievementsOf(3, 3), std::nullopt, nullptr, false, false, std::nullopt, {},
         {}},
        {"local files not served", Stats::privateProfile, std::nullopt, catalogOf(3), nullptr, false, false, std::nullopt,
         {}, {}},
        {"local files empty", Stats::privateProfile, QList<Achievement>{}, catalogOf(3), nullptr, false, false,
         std::nullopt, {}, {}},
        {"network failure", Stats::privateProfile, achievementsOf(3, 3), std::nullopt, std::make_exception_ptr(offline),
         false, false, std::nullopt, QStringLiteral("[backfill] %1 failed"), {}},
        {"unexpected failure", Stats::privateProfile, achievementsOf(3, 3), std::nullopt,
         std::make_exception_ptr(std::logic_error("bug")), false, false, std::nullopt, {},
         QStringLiteral("[backfill] %1 failed")},
        {"failed write", Stats::allUnlocked, std::nullopt, std::nullopt, nullptr, true, false, std::nullopt, {},
         QStringLiteral("[cache] backfill(%1) write failed (live data unaffected)")},
    };
    // Ids run from 41 upward, one per row, so tables filled for an earlier row never match a later
    // one.
    int appId = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++appId;
        // Builds the stats side of the row: a Community failure for a private profile, otherwise
        // an answer with 3 or 2 of 3 unlocked.
        if (c.stats == Stats::privateProfile)
            sources.community[appId] = privateProfile(appId);
        else
            sources.answers[appId] = statsOf(c.stats == Stats::allUnlocked ? 3 : 2, 3);
        if (c.localList)
            localLists[appId] = *c.localList;
        if (c.catalog)
            catalogs[appId] = *c.catalog;
        if (c.failure)
            catalogFailures[appId] = c.failure;
        if (c.blockWrite)
            blockWrites(appId);
        // A fresh capture per row, so the warning and error checks see only this row's lines.
        ProgressLogCapture log;
        EXPECT_EQ(runOnClock(backfillGame(service(), appId, QStringLiteral("Name"))), c.confirmed);
        const std::optional<GameSnapshot> written = stored(appId);
        // An ASSERT failure here returns from the whole test body, so later rows do not run.
        ASSERT_EQ(written.has_value(), c.source.has_value());
        if (written) {
            EXPECT_EQ(written->source, *c.source);
            EXPECT_EQ(written->gameName, QStringLiteral("Name"));
            EXPECT_EQ(written->ownerSteamId, X);
            EXPECT_EQ(written->completion.has_value(), c.confirmed);
        }
        EXPECT_EQ(log.sink->messages(LogLevel::warning),
                  c.warning.isEmpty() ? QStringList() : QStringList{c.warning.arg(appId)});
        EXPECT_EQ(log.sink->messages(LogLevel::error), c.error.isEmpty() ? QStringList() : QStringList{c.error.arg(appId)});
    }
}

// Store items with an empty name are dropped. When the store read throws, the result is empty and
// one warning quotes the exception's text.
TEST_F(BackfillTest, StoreNamesKeepOnlyNonEmptyNamesAndAFailureFallsBackToDisk)
{
    storeItems[1] = StoreItem{1, QStringLiteral("One"), {}, {}, {}};
    storeItems[2] = StoreItem{2, QString(), {}, {}, {}};
    EXPECT_EQ(await(storeNamesForBackfill(service(), {1, 2})), (QHash<int, QString>{{1, QStringLiteral("One")}}));

    storeFailure = std::make_exception_ptr(std::runtime_error("store down"));
    ProgressLogCapture log;
    EXPECT_TRUE(await(storeNamesForBackfill(service(), {1, 2})).isEmpty());
    EXPECT_EQ(log.sink->messages(LogLevel::warning),
              QStringList{QStringLiteral("[backfill] store names unavailable (store down) — falling back to what is on disk")});
}

// 120 ids are asked in requests of 50, 50 and 20. The request holding 51 (ids 51 to 100) throws,
// so only its 50 names are lost: 120 − 50 = 70 remain, with a single warning.
TEST_F(BackfillTest, StoreNamesAreAskedFiftyIdsAtATimeAndAFailedRequestLosesOnlyItsOwn)
{
    QList<int> appIds;
    for (int appId = 1; appId <= 120; ++appId)
        appIds.append(appId);
    QList<QList<int>> asked;
    BackfillService made = service();
    // Replaces the store callback so it records every request and throws for the one containing
    // 51.
    made.storeNames = [&asked](QList<int> ids) -> QCoro::Task<QHash<int, StoreItem>> {
        asked.append(ids);
        if (ids.contains(51))
            throw std::runtime_error("URL too long");
        QHash<int, StoreItem> items;
        for (const int id : ids)
            items.insert(id, StoreItem{id, QStringLiteral("Game %1").arg(id), {}, {}, {}});
        co_return items;
    };
    ProgressLogCapture log;

    const QHash<int, QString> names = await(storeNamesForBackfill(made, appIds));

    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], appIds.mid(0, 50));
    EXPECT_EQ(asked[1], appIds.mid(50, 50));
    EXPECT_EQ(asked[2], appIds.mid(100));
    EXPECT_EQ(names.size(), 70);
    EXPECT_EQ(names.value(50), QStringLiteral("Game 50"));
    EXPECT_FALSE(names.contains(51));
    EXPECT_FALSE(names.contains(100));
    EXPECT_EQ(names.value(101), QStringLiteral("Game 101"));
    EXPECT_EQ(log.sink->messages(LogLevel::warning),
              QStringList{QStringLiteral("[backfill] store names unavailable (URL too long) — falling back to what is on disk")});
}
