/*
 * Tests game-data loading. loadGameData runs a GameDataLoader's resolve, content, rarity and
 * catalog reads on a virtual clock, joins them with a SnapshotCache on disk and an installed or
 * owned game name, and reports the view, what was served and written, and a timing log line.
 * ScriptedReads gives each read its own delay, answer or failure, and LoaderTest drives the clock
 * and waits for the cache's worker threads. Separate tests cover the name fallback, row building
 * and timing format. GameAchievementsHolderTest puts the same reads into a Container and checks
 * how the achievements holder publishes its view, its errors and progress refreshes.
 */
#include "app/core/AppLog.h"
#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/RunningGameHolders.h"
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/sync/loader/GameDataHolders.h"
#include "app/sync/loader/GameDataStateError.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/sync/loader/LoadGameData.h"
#include "app/sync/progress/ProgressHolders.h"
#include "app/sync/progress/PlayerStatsQueue.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/sync/cache/SnapshotCacheProvider.h"
#include "app/sync/sources/SourceStateError.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/FailureIs.h"
#include "engine/async/KeptAlive.h"
#include "engine/async/SharedFuture.h"
#include "engine/async/VirtualClock.h"
#include "engine/http/HttpFailure.h"
#include "engine/state/Container.h"
#include "tests/support/Await.h"
#include "tests/support/FakeStandardDirs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace kestrovin;
using namespace kestrovin::test;
using namespace std::chrono_literals;

namespace {

// The one game every load here asks for. Its number appears in the expected log lines and as the
// fallback name.
constexpr int appId = 620;

// Answers value after delay on the current clock. A zero delay skips the sleep, so the answer is
// ready without the clock moving.
template<typename T>
QCoro::Task<T> answerAfter(Clock::Duration delay, T value)
{
    if (delay.count() > 0)
        co_await Clock::current().sleep(delay);
    co_return value;
}

// Throws error after delay in the same way. The return type only makes it fit the loader's read
// signatures.
template<typename T>
QCoro::Task<T> failAfter(Clock::Duration delay, std::exception_ptr error)
{
    if (delay.count() > 0)
        co_await Clock::current().sleep(delay);
    std::rethrow_exception(error);
}

// Unlocked achievements get one fixed unlock time, and the icon name is the lower-cased api name,
// so "A" gets "a.jpg" as the row test expects.
Achievement achievement(const QString& apiName, bool unlocked = false, std::optional<QString> description = {})
{
    Achievement made;
    made.apiName = apiName;
    made.displayName = apiName + QStringLiteral(" shown");
    made.description = std::move(description);
    made.unlocked = unlocked;
    if (unlocked)
        made.unlockTime = 1700000000;
    made.iconName = apiName.toLower() + QStringLiteral(".jpg");
    return made;
}

QList<Achievement> twoAchievements()
{
    return {achievement(QStringLiteral("A"), true), achievement(QStringLiteral("B"))};
}

// Every name gets "<name> from the catalog" as its description, which the tests look for to tell
// catalog text from an achievement's own.
GameAchievementCatalog catalogOf(const QStringList& names)
{
    GameAchievementCatalog catalog;
    for (const QString& name : names) {
        catalog.names.insert(name);
        catalog.descriptions.insert(name, name + QStringLiteral(" from the catalog"));
    }
    return catalog;
}

// A connection error on the owned-games request, with no status. Tests compare against both its
// what() and its message().
HttpFailure transportFailure()
{
    return HttpFailure(HttpFailureKind::connectionError, HttpRequest::get(QStringLiteral("/owned")), std::nullopt,
                       QStringLiteral("connection refused"));
}

// A loader over scripted reads: each answers after its delay on the virtual clock.
struct ScriptedReads {
    // Per-read delays on the virtual clock; zero answers at once.
    Clock::Duration resolveDelay{0}, contentDelay{0}, rarityDelay{0}, catalogDelay{0};
    // With true as the second argument the load reports fromDisk, as the failing-steps test shows.
    SourceAnswer answer = SourceAnswer::served(twoAchievements(), false);
    std::optional<GameContent> content;
    QHash<QString, double> rarity{{QStringLiteral("A"), 12.5}, {QStringLiteral("B"), 3.0}};
    // When set, the rarity read (and, below, the catalog read) throws this after its delay instead
    // of answering.
    std::exception_ptr rarityFailure;
    std::optional<GameAchievementCatalog> catalog = catalogOf({QStringLiteral("A"), QStringLiteral("B")});
    std::exception_ptr catalogFailure;
    // Counts rarity reads that ran to their end, on the non-failing path only, so a test can see a
    // late read finish after the load stopped waiting for it.
    int rarityEnded = 0;

    // Each lambda captures this and reads the fields when it is called. Changes made before a read
    // starts take effect, and the ScriptedReads must outlive the loader.
    GameDataLoader loader(std::shared_ptr<SnapshotCache> cache, QString steamId = QStringLiteral("76561198000000001"))
    {
        GameDataLoader made;
        made.steamId = std::move(steamId);
        made.cache = std::move(cache);
        made.resolve = [this](int) { return answerAfter(resolveDelay, answer); };
        made.loadContent = [this](int) { return answerAfter(contentDelay, content); };
        // The explicit return type lets both branches, the failing task and the counted one, share
        // one lambda.
        made.loadRarity = [this](int) -> QCoro::Task<QHash<QString, double>> {
            if (rarityFailure)
                return failAfter<QHash<QString, double>>(rarityDelay, rarityFailure);
            return countedRarity();
        };
        made.loadCatalog = [this](int) {
            if (catalogFailure)
                return failAfter<std::optional<GameAchievementCatalog>>(catalogDelay, catalogFailure);
            return answerAfter(catalogDelay, catalog);
        };
        return made;
    }

    QCoro::Task<QHash<QString, double>> countedRarity()
    {
        // The counter moves only after the delayed value arrives, so rarityEnded stays 0 while the
        // delay is still running.
        auto late = answerAfter(rarityDelay, rarity);
        QHash<QString, double> value = co_await std::move(late);
        ++rarityEnded;
        co_return value;
    }
};

class LoaderTest : public ::testing::Test {
protected:
    VirtualClock clock;
    // Installed for the whole test, so Clock::current() in the reads and the loader is this
    // virtual clock, and only advance() or settle() moves time.
    ClockOverride clockOverride{clock};
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    LogSinkRegistration logRegistration{log};
    FakeStandardDirs dirs; // a fresh cache folder per test
    std::shared_ptr<SnapshotCache> cache = std::make_shared<SnapshotCache>();
    ScriptedReads reads;
    // Game 620 installed as "Portal 2", the name tests expect when the installed name wins.
    QList<InstalledGame> installed{InstalledGame{appId, QStringLiteral("Portal 2"), std::nullopt, std::nullopt}};

    // Runs one load: moves the virtual clock by each of `advances` in turn, then waits
    // for the load's end (the cache's files are read and written on worker threads).
    GameDataLoadResult load(QList<InstalledGame> games, QList<Clock::Duration> advances = {},
                            QFuture<QList<OwnedGame>> owned = {})
    {
        // shareTask starts the load before the clock moves, so each advance reaches the load's
        // pending sleeps. The true argument is reported as running=true in the timing line.
        QFuture<GameDataLoadResult> running
            = shareTask(loadGameData(reads.loader(cache), appId, std::move(games), true, std::move(owned)));
        for (const Clock::Duration by : advances)
            clock.advance(by);
        // A load still waiting on a sleep the advances never reached fails this expectation.
        EXPECT_TRUE(spinUntil([&] { return running.isFinished(); }));
        return await(awaitFuture(running));
    }
    // The same load over the fixture's installed game and no owned list.
    GameDataLoadResult load(QList<Clock::Duration> advances = {}) { return load(installed, std::move(advances)); }

    QString timingLine() const
    {
        // The last timing line, or an empty string if none was logged.
        const QStringList lines = log->messages(LogLevel::info).filter(QStringLiteral("[roadmap] timing"));
        return lines.isEmpty() ? QString() : lines.last();
    }

    void storeSnapshot(const QString& name, QList<Achievement> achievements)
    {
        GameSnapshot snapshot;
        snapshot.appId = appId;
        snapshot.gameName = name;
        snapshot.achievements = std::move(achievements);
        snapshot.updatedAt = 1;
        snapshot.source = QStringLiteral("live");
        // Written through the cache, so the loader reads it like any stored snapshot.
        await(cache->replaceSnapshot(snapshot, std::nullopt));
    }

    // Wraps the finished future in a task so await() can return its result or rethrow its failure.
    static QCoro::Task<GameDataLoadResult> awaitFuture(QFuture<GameDataLoadResult> future)
    {
        co_return co_await future;
    }
};

} // namespace

TEST_F(LoaderTest, SlowRarityFallsBackTwoSecondsAfterTheListAndContentAndItsLateValueIsDropped)
{
    reads.resolveDelay = 1000ms;
    reads.contentDelay = 1000ms;
    reads.catalogDelay = 500ms;
    reads.rarityDelay = 5000ms;

    // List and content finish at 1000 ms and the catalog at 500 ms. Rarity would need 5000 ms, but
    // the 2 s limit ends the wait at 3000 ms, so no row gets a percent and the timing line has no
    // rarity entry.
    const GameDataLoadResult result = load({3000ms});

    ASSERT_EQ(result.view.rows.size(), 2);
    for (const AchievementRow& row : result.view.rows)
        EXPECT_EQ(row.globalPercent, std::nullopt) << row.apiName.toStdString();
    // B has no description of its own, so the catalog's text fills it.
    EXPECT_EQ(result.view.rows[1].description, QStringLiteral("B from the catalog"));
    EXPECT_EQ(result.view.gameName, QStringLiteral("Portal 2"));
    EXPECT_EQ(timingLine(), QStringLiteral("[roadmap] timing 620 (running=true): name=0ms catalog=500ms resolve=1000ms "
                                           "content=1000ms cacheWrite=0ms total=3000ms"));

    // The load has finished, but the rarity read is still sleeping.
    EXPECT_EQ(reads.rarityEnded, 0);
    // Moves time to 5000 ms. The read ends, but no second timing line appears.
    clock.advance(2000ms);
    EXPECT_EQ(reads.rarityEnded, 1) << "the late step ran on to its end";
    EXPECT_EQ(log->messages(LogLevel::info).filter(QStringLiteral("[roadmap] timing")).size(), 1);
}

TEST_F(LoaderTest, StepsWithinTheLimitAreAllUsedAndTheLimitCountsFromTheListAndContent)
{
    reads.resolveDelay = 4000ms;   // longer than the limit itself
    reads.rarityDelay = 5500ms;    // within 2 s of the list
    // Resolve ends at 4000 ms, which sets the limit at 6000 ms. Rarity ends at 5500 ms, inside the
    // limit, so its 12.5 reaches row A and the total is 5500 ms.
    const GameDataLoadResult result = load({4000ms, 1500ms});
    ASSERT_EQ(result.view.rows.size(), 2);
    EXPECT_EQ(result.view.rows[0].globalPercent, 12.5);
    EXPECT_TRUE(timingLine().endsWith(QStringLiteral("total=5500ms"))) << timingLine().toStdString();
    EXPECT_TRUE(timingLine().contains(QStringLiteral("rarity=5500ms")));
}

TEST_F(LoaderTest, FailingOptionalStepsAreLoggedAndLeaveTheirFieldsEmpty)
{
    // Rarity fails with a transport error and the catalog with a plain runtime_error; both only
    // warn.
    reads.rarityFailure = std::make_exception_ptr(transportFailure());
    reads.catalogFailure = std::make_exception_ptr(std::runtime_error("bad catalog"));
    // A keeps its own text. B's own description is empty, and with the catalog gone it ends with
    // none.
    reads.answer = SourceAnswer::served({achievement(QStringLiteral("A"), false, QStringLiteral("own text")),
                                         achievement(QStringLiteral("B"), false, QString())},
                                        true);
    const GameDataLoadResult result = load();
    EXPECT_TRUE(result.served);
    EXPECT_TRUE(result.fromDisk);
    EXPECT_TRUE(result.view.fromDisk);
    EXPECT_EQ(result.view.rows[0].description, QStringLiteral("own text"));
    EXPECT_EQ(result.view.rows[1].description, std::nullopt);
    EXPECT_EQ(result.view.rows[0].globalPercent, std::nullopt);
    const QStringList warnings = log->messages(LogLevel::warning);
    EXPECT_TRUE(warnings.contains(QStringLiteral("[roadmap] rarity unavailable for 620: ")
                                  + QString::fromUtf8(transportFailure().what())));
    EXPECT_TRUE(warnings.contains(QStringLiteral("[roadmap] catalog unavailable for 620: bad catalog")));
    // Answers with fromDisk set are logged at debug as served from local files, with their
    // achievement count.
    EXPECT_TRUE(log->messages(LogLevel::debug).contains(QStringLiteral("[roadmap] 620 served from local files (2 achievements)")));
}

TEST_F(LoaderTest, ServedLiveListIsWrittenAndAFallbackNameNeverReplacesTheStoredName)
{
    storeSnapshot(QStringLiteral("Portal 2"), twoAchievements());
    const GameDataLoadResult result = load(QList<InstalledGame>()); // no installed game, no owned list: the name falls back
    EXPECT_TRUE(result.served);
    EXPECT_TRUE(result.cacheWritten);
    EXPECT_FALSE(result.view.fromDisk);
    // The view shows the app id as the name, but the write keeps the "Portal 2" already stored.
    EXPECT_EQ(result.view.gameName, QStringLiteral("620"));
    const std::optional<GameSnapshot> stored = await(cache->readSnapshot(appId));
    ASSERT_TRUE(stored);
    // The stored snapshot keeps its name, while its source and achievements come from the served
    // list.
    EXPECT_EQ(stored->gameName, QStringLiteral("Portal 2"));
    EXPECT_EQ(stored->source, QStringLiteral("live"));
    EXPECT_EQ(stored->achievements, twoAchievements());
}

TEST_F(LoaderTest, LiveListWithEveryAchievementUnlockedIsStoredComplete)
{
    reads.answer = SourceAnswer::served({achievement(QStringLiteral("A"), true), achievement(QStringLiteral("B"), true)},
                                        false);
    // Read before the load, so the check counts only this write.
    const int before = cache->completionChanges();
    EXPECT_TRUE(load().cacheWritten);
    const std::optional<GameSnapshot> stored = await(cache->readSnapshot(appId));
    ASSERT_TRUE(stored);
    // A list with every achievement unlocked is stored with a completion value, and the cache
    // counts one completion change.
    EXPECT_TRUE(stored->completion.has_value());
    EXPECT_EQ(cache->completionChanges(), before + 1);
}

TEST_F(LoaderTest, NotServedWithASnapshotShowsTheSnapshotAndWritesNothing)
{
    storeSnapshot(QStringLiteral("Old name"), {achievement(QStringLiteral("A"), true)});
    // The source cannot serve, but a stored snapshot exists, so the page gets its rows.
    reads.answer = SourceAnswer::unavailable(std::make_exception_ptr(SteamProfileNotPublic(appId)));
    const GameDataLoadResult result = load();
    EXPECT_FALSE(result.served);
    EXPECT_FALSE(result.cacheWritten);
    EXPECT_FALSE(result.view.fromDisk);
    // The name comes from the installed game, not the snapshot's "Old name", and the stored
    // snapshot is left as it was.
    EXPECT_EQ(result.view.gameName, QStringLiteral("Portal 2"));
    ASSERT_EQ(result.view.rows.size(), 1);
    EXPECT_EQ(result.view.rows[0].apiName, QStringLiteral("A"));
    // The timing line records the cache read used for the fallback.
    EXPECT_TRUE(timingLine().contains(QStringLiteral("cacheRead=")));
    EXPECT_EQ(await(cache->readSnapshot(appId))->gameName, QStringLiteral("Old name"));
}

TEST_F(LoaderTest, NoSourceAndNoSnapshotPassesOnlyOutsideFailuresToThePage)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString warningEnd;
        std::function<bool(std::exception_ptr)> thrownAsExpected;
    };
    // Passes only for GameDataStateError carrying the loader's own "No achievement source"
    // message.
    const auto stateError = [](std::exception_ptr thrown) {
        try {
            std::rethrow_exception(thrown);
        } catch (const GameDataStateError& error) {
            return QString::fromUtf8(error.what()) == QStringLiteral("No achievement source available for 620");
        } catch (...) {
            return false;
        }
    };
    // A private profile and a transport error reach the page as thrown. A SourceStateError, or no
    // error at all, becomes GameDataStateError, though the warning still names the original, or
    // "StateError" when there was none.
    const std::vector<Case> cases{
        {"private profile", std::make_exception_ptr(SteamProfileNotPublic(appId)),
         QString::fromUtf8(SteamProfileNotPublic(appId).what()),
         failureIs<SteamProfileNotPublic>},
        {"transport error", std::make_exception_ptr(transportFailure()), QString::fromUtf8(transportFailure().what()),
         failureIs<HttpFailure>},
        {"catalog unknown", std::make_exception_ptr(SourceStateError(QStringLiteral("catalog unknown for 620"))),
         QStringLiteral("catalog unknown for 620"), stateError},
        {"no error at all", nullptr, QStringLiteral("StateError"), stateError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        reads.answer = SourceAnswer::unavailable(c.error);
        // false is reported as running=false. No snapshot is stored in this test, so every case
        // reaches the throwing path.
        QFuture<GameDataLoadResult> running = shareTask(loadGameData(reads.loader(cache), appId, installed, false, {}));
        ASSERT_TRUE(spinUntil([&] { return running.isFinished(); }));
        std::exception_ptr thrown;
        try {
            // waitForFinished rethrows the load's failure, which is captured here for the checks
            // below.
            running.waitForFinished();
        } catch (...) {
            thrown = std::current_exception();
        }
        ASSERT_TRUE(thrown);
        EXPECT_TRUE(c.thrownAsExpected(thrown));
        EXPECT_TRUE(log->messages(LogLevel::warning)
                        .contains(QStringLiteral("[roadmap] 620: no live source and no cache → throwing ") + c.warningEnd));
        EXPECT_TRUE(timingLine().startsWith(QStringLiteral("[roadmap] timing 620 (running=false): ")))
            << "the timing line is written also when the load fails";
    }
}

TEST_F(LoaderTest, GameNameFallsBackFromInstalledToOwnedToTheAppId)
{
    const OwnedGame owned{appId, QStringLiteral("Portal 2 (owned)"), 10, true};
    const OwnedGame unnamed{appId, QString(), 10, true};
    const InstalledGame unnamedInstall{appId, QString(), std::nullopt, std::nullopt};
    struct Case {
        const char* name;
        QList<InstalledGame> installed;
        QFuture<QList<OwnedGame>> owned;
        QString expected;
        QString logLine;
    };
    // Preference order: a non-empty installed name, then a non-empty owned name, then the app id
    // as text. A default-constructed future counts as no owned list and logs nothing. A transport
    // failure logs its message(), and any other failure its what(), in differently worded lines.
    const std::vector<Case> cases{
        {"installed wins", installed, readyFuture(QList<OwnedGame>{owned}), QStringLiteral("Portal 2"), {}},
        {"owned when not installed", {unnamedInstall}, readyFuture(QList<OwnedGame>{owned}),
         QStringLiteral("Portal 2 (owned)"), {}},
        {"owned without a name", {}, readyFuture(QList<OwnedGame>{unnamed}), QStringLiteral("620"), {}},
        {"neither", {}, readyFuture(QList<OwnedGame>{}), QStringLiteral("620"), {}},
        {"owned list never started", {}, QFuture<QList<OwnedGame>>(), QStringLiteral("620"), {}},
        {"owned list transport error", {}, failedFuture<QList<OwnedGame>>(std::make_exception_ptr(transportFailure())),
         QStringLiteral("620"),
         QStringLiteral("[roadmap] 620: owned list unavailable for the name (") + transportFailure().message() + ")"},
        {"owned list other error", {},
         failedFuture<QList<OwnedGame>>(std::make_exception_ptr(std::runtime_error("no account"))),
         QStringLiteral("620"), QStringLiteral("[roadmap] 620: name from owned list unavailable (no account)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        EXPECT_EQ(await(resolveGameName(appId, c.installed, c.owned)), c.expected);
        if (!c.logLine.isEmpty()) {
            EXPECT_TRUE(log->messages().contains(c.logLine)) << log->messages().join('\n').toStdString();
        }
    }
}

TEST_F(LoaderTest, RowsJoinOwnAndCatalogDescriptionsRarityAndCuratedContent)
{
    AchievementContent curated;
    curated.apiName = QStringLiteral("A");
    curated.tags = {AchievementTag::missable, AchievementTag::dlc};
    curated.unverifiedTags = {AchievementTag::missable};
    curated.hint = AchievementHint{QStringLiteral("look up"), std::nullopt, SpoilerLevel::none};
    curated.descriptionSelfExplanatory = true;
    // Curated content for A only, with tags, one unverified tag, a hint and the self-explanatory
    // flag.
    const GameContent content(appId, QStringLiteral("Portal 2"), QStringLiteral("complete"), {curated});

    // A has its own description, B an empty one, and C none at all.
    const QList<Achievement> achievements{achievement(QStringLiteral("A"), true, QStringLiteral("own")),
                                          achievement(QStringLiteral("B"), false, QString()),
                                          achievement(QStringLiteral("C"))};
    const QHash<QString, QString> descriptions{{QStringLiteral("A"), QStringLiteral("catalog A")},
                                               {QStringLiteral("B"), QStringLiteral("catalog B")}};
    const QHash<QString, double> rarity{{QStringLiteral("A"), 40.0}, {QStringLiteral("C"), 0.5}};

    const QList<AchievementRow> rows = buildAchievementRows(achievements, content, descriptions, rarity);
    ASSERT_EQ(rows.size(), 3);
    // A keeps "own" over "catalog A" and takes rarity 40.0, the helper's unlock time and icon, and
    // every curated field.
    AchievementRow a{QStringLiteral("A"), QStringLiteral("A shown"), QStringLiteral("own"), false, true,
                     QStringLiteral("a.jpg"), 40.0, 1700000000, curated.tags, curated.unverifiedTags, curated.hint, true};
    EXPECT_EQ(rows[0], a);
    EXPECT_EQ(rows[1].description, QStringLiteral("catalog B")) << "an empty own description gives way to the catalog";
    EXPECT_EQ(rows[1].globalPercent, std::nullopt);
    // C has no description of its own and no catalog entry, so it has none; its rarity of 0.5
    // still applies.
    EXPECT_EQ(rows[2].description, std::nullopt);
    EXPECT_EQ(rows[2].globalPercent, 0.5);
    for (const AchievementRow& row : {rows[1], rows[2]}) {
        EXPECT_TRUE(row.tags.isEmpty());
        EXPECT_TRUE(row.unverifiedTags.isEmpty());
        EXPECT_EQ(row.hint, std::nullopt);
        EXPECT_FALSE(row.descriptionSelfExplanatory);
    }
    // Without content, no row gets curated tags.
    EXPECT_TRUE(buildAchievementRows(achievements, std::nullopt, {}, {})[0].tags.isEmpty());
}

TEST(StepTimingsTest, FormatListsPairsInFinishOrderInWholeMilliseconds)
{
    StepTimings timings;
    // No steps gives an empty string.
    EXPECT_EQ(formatStepTimings(timings), QString());
    timings.append(QStringLiteral("name"), 0ms);
    timings.append(QStringLiteral("resolve"), 1234ms);
    // Pairs appear in append order, joined by single spaces, with durations in whole milliseconds.
    EXPECT_EQ(formatStepTimings(timings), QStringLiteral("name=0ms resolve=1234ms"));
}

namespace {

// The holder in a container of its own: scripted reads, a real cache, game 620
// installed and running.
class GameAchievementsHolderTest : public LoaderTest {
protected:
    // Counts builds of the game-progress family, for any app id, to see when a load asks for a
    // refresh.
    int progressBuilds = 0;
    // Overrides the providers the holder reads: loader and cache from the fixture, installed games
    // from installed, an empty owned list, and a running app id stream that emits 620.
    Container container{
        Overrides()
            .add(gameDataLoaderProvider, ValueProvider<GameDataLoader>([this](Ref) { return reads.loader(cache); }))
            .add(snapshotCacheProvider, ValueProvider<std::shared_ptr<SnapshotCache>>([this](Ref) { return cache; }))
            .add(localSteamSnapshotProvider, AsyncProvider<LocalSteamSnapshot>(keptAlive([this](Ref) -> QCoro::Task<LocalSteamSnapshot> {
                     LocalSteamSnapshot local;
                     local.installedGames = installed;
                     co_return local;
                 })))
            .add(libraryGamesProvider,
                 AsyncProvider<QList<OwnedGame>>([](Ref) -> QCoro::Task<QList<OwnedGame>> { co_return {}; }))
            .add(runningAppIdProvider, StreamProvider<std::optional<int>>(
                                           StreamEmits::changesOnly,
                                           [](Ref, StreamSink<std::optional<int>> sink) { sink.add(appId); }))
            .addFamily(gameProgressProvider, AsyncFamily<GameProgress>(keptAlive([this](Ref, int) -> QCoro::Task<GameProgress> {
                           ++progressBuilds;
                           co_return GameProgress{};
                       })))
            // The cached progress is the program's own; the account and the stats queue
            // beneath it are stand-ins (it reads neither network nor queue).
            .add(steamIdProvider, ValueProvider<QString>([](Ref) { return QStringLiteral("76561198000000001"); }))
            .add(playerStatsQueueProvider, ValueProvider<std::shared_ptr<PlayerStatsQueue>>([](Ref) {
                     return std::make_shared<PlayerStatsQueue>(
                         Clock::Duration(1000),
                         [](QString, int, bool) -> QCoro::Task<QList<PlayerAchievement>> { co_return {}; },
                         [](int) -> QCoro::Task<CommunityStatsAnswer> { co_return CommunityStatsAnswer{}; },
                         QStringLiteral("76561198000000001"));
                 }))};

    // The holder's first settled state.
    AsyncValue<GameAchievementsView> settled()
    {
        // Keeps the latest non-loading value seen while spinning. The subscription ends when this
        // returns.
        std::optional<AsyncValue<GameAchievementsView>> last;
        Subscription listening = container.listen(
            gameAchievementsProvider(appId),
            [&](const AsyncValue<GameAchievementsView>& value) {
                if (!value.isLoading())
                    last = value;
            },
            true);
        EXPECT_TRUE(spinUntil([&] { return last.has_value(); }));
        // Falls back to loading if nothing settled, so a failed wait shows up as failed
        // expectations on the result.
        return last.value_or(AsyncValue<GameAchievementsView>::loading());
    }
};

} // namespace

TEST_F(GameAchievementsHolderTest, ServedLoadPublishesTheViewAndRefreshesTheGamesProgress)
{
    // Listening builds the progress once; a served load should build it a second time.
    Subscription progress = container.listen(gameProgressProvider(appId), [](const AsyncValue<GameProgress>&) {});
    ASSERT_TRUE(spinUntil([&] { return progressBuilds == 1; }));

    const AsyncValue<GameAchievementsView> value = settled();
    ASSERT_TRUE(value.hasValue());
    EXPECT_EQ(value.value().gameName, QStringLiteral("Portal 2"));
    EXPECT_EQ(value.value().rows.size(), 2);
    EXPECT_TRUE(spinUntil([&] { return progressBuilds == 2; }));
    // The 620 emitted by the running app id stream shows up as running=true.
    EXPECT_TRUE(log->messages(LogLevel::debug).contains(QStringLiteral("[roadmap] loading 620 (running=true)")));
}

TEST_F(GameAchievementsHolderTest, AServedLoadAlsoRefreshesTheCachedProgressTheLibraryFiltersRead)
{
    std::optional<AsyncValue<std::optional<GameProgress>>> filtered;
    Subscription filters = container.listen(
        cachedProgressProvider(appId), [&](const AsyncValue<std::optional<GameProgress>>& value) { filtered = value; }, true);
    // Waits for the first settled value, taken before anything has been stored for the game.
    ASSERT_TRUE(spinUntil([&] { return filtered && filtered->settledValue(); }));
    EXPECT_EQ(filtered->value(), std::nullopt) << "nothing known before the game is loaded";

    // Completed while playing: the served list has every achievement unlocked.
    reads.answer = SourceAnswer::served({achievement(QStringLiteral("A"), true), achievement(QStringLiteral("B"), true)}, false);
    // The holder is first listened to here, so its load reads the all-unlocked answer set just
    // above.
    ASSERT_TRUE(settled().hasValue());
    EXPECT_TRUE(spinUntil([&] {
        const auto* shown = filtered->settledValue();
        // The cached progress the library filters read updates to the stored list's counts without
        // being listened to again.
        return shown && *shown == std::optional<GameProgress>(GameProgress{false, 2, 2});
    }));
}

TEST_F(GameAchievementsHolderTest, NoListAnywhereBecomesTheHoldersErrorAndLeavesProgressAlone)
{
    Subscription progress = container.listen(gameProgressProvider(appId), [](const AsyncValue<GameProgress>&) {});
    ASSERT_TRUE(spinUntil([&] { return progressBuilds == 1; }));
    // No snapshot is stored, so the unavailable source leaves nothing to show.
    reads.answer = SourceAnswer::unavailable(std::make_exception_ptr(SteamProfileNotPublic(appId)));

    const AsyncValue<GameAchievementsView> value = settled();
    ASSERT_TRUE(value.hasError());
    // The holder's error is the original SteamProfileNotPublic, passed through as in the loader
    // test.
    EXPECT_THROW(std::rethrow_exception(value.error()), SteamProfileNotPublic);
    clock.settle(); // a refresh the failed load asked for would be queued by now
    // Progress was built only for the first listen, so the failed load asked for no refresh.
    EXPECT_EQ(progressBuilds, 1);
}
