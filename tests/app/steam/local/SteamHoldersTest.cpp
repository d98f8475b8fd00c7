/*
 * Tests the Container holders that expose the local Steam installation: the Steam ID and its
 * source, the snapshot, the local user, the local achievement source and the library cache files.
 * Each container gets overrides so that its holders use the case's reader together with a chosen
 * STEAM_ID, or a stats-change stream that the case feeds by hand. Values from futures are awaited
 * through a coroutine, and values a listener receives are waited for with spinUntil. A
 * VirtualClock is installed for the life of each case.
 */
#include "app/core/AppConfig.h"
#include "app/core/ServiceLocator.h"
#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "app/steam/local/StatsWatchHolders.h"
#include "app/sync/sources/AchievementSourceHolders.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "engine/state/Container.h"
#include "tests/app/steam/local/SteamHomeFixture.h"
#include "tests/support/Await.h"
#include "engine/state/StreamProvider.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

using namespace kestrovin;
using kestrovin::test::await;
using kestrovin::test::spinUntil;

namespace {

// The value of a holder's future, run to its end.
template<typename T>
T awaitFuture(QFuture<T> future)
{
    // The QFuture is moved into a coroutine that co_awaits it, so the shared await helper can run
    // the event loop until the value arrives.
    return await([](QFuture<T> pending) -> QCoro::Task<T> {
        T value = co_await pending;
        co_return value;
    }(std::move(future)));
}

const QString firstAccount = QStringLiteral("76561197960265829");  // account 101
const QString secondAccount = QStringLiteral("76561197960265930"); // account 202

// Each case builds its own container through these helpers, after choosing the reader and writing
// the files it needs.
class SteamHoldersTest : public kestrovin::test::SteamHomeFixture {
protected:
    // A container whose holders see this reader and this STEAM_ID.
    std::unique_ptr<Container> containerWith(const QString& steamIdOverride)
    {
        // The reader is captured by copy when the container is made, so a case that replaces
        // reader must do so before calling this.
        return std::make_unique<Container>(
            Overrides()
                .add(steamInstallationProvider,
                     ValueProvider<std::shared_ptr<SteamInstallationReader>>([reader = reader](Ref) { return reader; }))
                .add(appConfigProvider, ValueProvider<AppConfig>([steamIdOverride](Ref) {
                         // Only the first field is set; the rows below show that an empty string
                         // leaves the choice to the most recent account.
                         return AppConfig{steamIdOverride, QString(), QString()};
                     })));
    }

    // A container with this reader whose stats watcher is a stream the test feeds: its
    // sink is handed to `statsChanges` when the stream starts.
    std::unique_ptr<Container> containerWithStatsChanges(std::optional<StreamSink<int>>& statsChanges)
    {
        // statsChanges is captured by reference and must outlive the container. It stays empty
        // until a listener starts the stream, so the cases check has_value before feeding it.
        return std::make_unique<Container>(
            Overrides()
                .add(steamInstallationProvider,
                     ValueProvider<std::shared_ptr<SteamInstallationReader>>([reader = reader](Ref) { return reader; }))
                .add(statsFileChangesProvider,
                     StreamProvider<int>(StreamEmits::everyValue, [&statsChanges](Ref, StreamSink<int> sink) {
                         statsChanges.emplace(sink);
                     })));
    }

    // Declared before clockOverride, which is built from it, so that member order hands the
    // override a clock that already exists.
    VirtualClock clock;
    ClockOverride clockOverride{clock};
    // A fresh reader for each case; cases that replace it do so before making a container.
    std::shared_ptr<SteamInstallationReader> reader = std::make_shared<SteamInstallationReader>();
};

} // namespace

// Each row says whether a Steam folder exists and what STEAM_ID holds, and gives the Steam ID and
// source the holders must report.
TEST_F(SteamHoldersTest, SteamIdAndItsSourceFollowSteamIdThenTheMostRecentAccount)
{
    struct Row {
        const char* what;
        bool steamFolder;
        QString steamIdOverride;
        QString steamId;
        SteamIdSource source;
    };
    // By this table, the source is autoDetected whenever an ID is found, whether from STEAM_ID or
    // from the accounts, and none only when there is neither.
    const QList<Row> rows{
        {"no Steam folder", false, QString(), QString(), SteamIdSource::none},
        {"no Steam folder, STEAM_ID", false, firstAccount, firstAccount, SteamIdSource::autoDetected},
        {"most recent account", true, QString(), secondAccount, SteamIdSource::autoDetected},
        {"STEAM_ID wins", true, firstAccount, firstAccount, SteamIdSource::autoDetected},
    };
    // The same values whether the reader looks at the disk when asked or answers from
    // what its worker read at start-up.
    for (const bool factsLoaded : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.what << (factsLoaded ? ", facts loaded" : ""));
            // Each row starts with no Steam folder; the rows that need one write a loginusers file
            // in which the second account is the most recent.
            QDir(steam->steamDir()).removeRecursively();
            if (row.steamFolder)
                steam->writeLoginUsers({{firstAccount.toUtf8(), false}, {secondAccount.toUtf8(), true}});
            // A new reader for each row, so facts read for one row cannot answer for the next.
            reader = std::make_shared<SteamInstallationReader>();
            if (factsLoaded)
                await(reader->loadInstallationFacts());
            const auto container = containerWith(row.steamIdOverride);
            EXPECT_EQ(container->read(steamIdProvider), row.steamId);
            EXPECT_EQ(container->read(steamIdSourceProvider), row.source);
        }
    }
}

// A Steam folder that a link loop keeps from being checked must read as no Steam folder in every
// holder and reader call, with exactly one warning that names the cause.
TEST_F(SteamHoldersTest, ASteamFolderThatCannotBeCheckedIsNoSteamFolderAfterOneWarning)
{
    // The candidate folder the reader checks under this home, which each row blocks with a loop.
    const QString candidate = home() + QStringLiteral("/Library/Application Support/Steam");
    const QString loopWarning = QStringLiteral("[steam] the Steam folder ") + candidate
                                + QStringLiteral(" could not be checked (%1) — going on without a Steam folder");
    struct Row {
        const char* what;
        std::function<void()> arrange;
        QString warning;
    };
    const Row rows[] = {
        {"a loop of links on the way",
         [&] { QFile::link(home() + QStringLiteral("/Library"), home() + QStringLiteral("/Library")); },
         loopWarning.arg(QString::fromLocal8Bit(std::strerror(ELOOP)))},
        {"a loop of links at the folder itself",
         [&] {
             // The parent exists, so only the link at the candidate itself loops.
             QDir().mkpath(home() + QStringLiteral("/Library/Application Support"));
             QFile::link(candidate, candidate);
         },
         loopWarning.arg(QString::fromLocal8Bit(std::strerror(ELOOP)))},
    };
    for (const bool factsLoaded : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.what << (factsLoaded ? ", facts loaded" : ""));
            // Clears what the previous row left, whether Library is a folder or a link.
            QDir(home() + QStringLiteral("/Library")).removeRecursively();
            QFile::remove(home() + QStringLiteral("/Library"));
            row.arrange();
            // Cleared after arranging, so only the warnings from the reader and holders below are
            // counted.
            log->clear();
            reader = std::make_shared<SteamInstallationReader>();
            if (factsLoaded)
                await(reader->loadInstallationFacts());
            const auto container = containerWith(QString());
            // Five questions that each need the Steam folder: none may throw, and each gives its
            // empty answer.
            EXPECT_NO_THROW({
                EXPECT_EQ(container->read(steamIdProvider), QString());
                EXPECT_EQ(container->read(steamIdSourceProvider), SteamIdSource::none);
                EXPECT_EQ(awaitFuture(container->future(localSteamSnapshotProvider)), LocalSteamSnapshot());
                EXPECT_TRUE(await(reader->loadInstalledGames()).isEmpty());
                EXPECT_FALSE(reader->resolveBaseDir().has_value());
            });
            // One warning for all five questions, not one for each.
            EXPECT_EQ(warnings(), QStringList{row.warning});
        }
    }
    // The last row's loop link is removed so that nothing looping is left in the home.
    QFile::remove(home() + QStringLiteral("/Library"));
}

// Inside a readable appcache, the stats folder is a loop link. The snapshot must still load,
// without an error or a warning, and a later report from the stats watcher must bring the local
// stats in once the folder is repaired.
TEST_F(SteamHoldersTest, AStatsFolderThatCannotBeReadLeavesTheSnapshotWithoutLocalStatsUntilTheWatcherReportsIt)
{
    steam->writeLoginUsers({{firstAccount.toUtf8(), true}});
    steam->writeAppManifest(steam->steamDir(), 440, "Game 440", "game440");
    QDir().mkpath(steam->steamDir() + QStringLiteral("/appcache"));
    QFile::link(steam->statsDir(), steam->statsDir()); // a loop: the folder cannot be looked at
    std::optional<StreamSink<int>> statsChanges;
    const std::unique_ptr<Container> container = containerWithStatsChanges(statsChanges);
    std::optional<AsyncValue<LocalSteamSnapshot>> shown;
    Subscription library = container->listen(
        localSteamSnapshotProvider, [&](const AsyncValue<LocalSteamSnapshot>& value) { shown = value; }, true);
    // Waits until the first build is no longer loading.
    ASSERT_TRUE(spinUntil([&] { return shown && !shown->isLoading(); }));
    // The account and the installed games stand; the pages that need them do not fail.
    ASSERT_TRUE(shown->hasValue());
    EXPECT_FALSE(shown->hasError());
    EXPECT_EQ(shown->value().steamId, firstAccount);
    EXPECT_EQ(shown->value().installedGames.size(), 1);
    EXPECT_TRUE(shown->value().schemaAchievementCounts.isEmpty());
    EXPECT_TRUE(shown->value().statsFiles.isEmpty());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(QLatin1Char('\n')).toStdString();

    // Repaired: the watcher reports the folder's files, and that scans again.
    QFile::remove(steam->statsDir());
    steam->writeSchema(440, {{"1", "0", "ACH_A", "A", std::nullopt, false, "a"}});
    ASSERT_TRUE(statsChanges.has_value());
    // Feeding an app id through the sink is how the watcher reports a change, and that report
    // starts a new scan.
    statsChanges->add(440);
    // A settled value with a non-empty count means the rescan has finished with the folder
    // readable.
    ASSERT_TRUE(spinUntil([&] { return shown && shown->settledValue() && !shown->value().schemaAchievementCounts.isEmpty(); }));
    // The single schema entry for 440 gives a count of 1.
    EXPECT_EQ(shown->value().schemaAchievementCounts.value(440), 1);
    EXPECT_EQ(shown->value().steamId, firstAccount);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(QLatin1Char('\n')).toStdString();
    library.close();
}

// For each way of lacking a stats folder, the snapshot is built once without the folder and again
// after the watcher reports the new folder, but not after any later report.
TEST_F(SteamHoldersTest, ASnapshotMadeWithoutAStatsFolderIsMadeAgainWhenTheWatcherReportsOneAndOnlyThen)
{
    steam->writeLoginUsers({{firstAccount.toUtf8(), true}});
    const QString appcache = steam->steamDir() + QStringLiteral("/appcache");
    struct Row {
        const char* what;
        std::function<void()> spoil;
    };
    const Row rows[] = {
        {"no stats folder yet", [] {}},
        {"appcache is a file", [&] { steam->writeFile(QStringLiteral("appcache"), "not a folder"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(appcache);
        QDir(appcache).removeRecursively();
        row.spoil();
        // Counts the settled values the listener receives: 1 after the first build, 2 after the
        // rescan.
        int scans = 0;
        std::optional<StreamSink<int>> statsChanges;
        const std::unique_ptr<Container> container = containerWithStatsChanges(statsChanges);
        std::optional<AsyncValue<LocalSteamSnapshot>> shown;
        Subscription library = container->listen(
            localSteamSnapshotProvider,
            [&](const AsyncValue<LocalSteamSnapshot>& value) {
                shown = value;
                if (value.settledValue())
                    ++scans;
            },
            true);
        ASSERT_TRUE(spinUntil([&] { return shown && shown->settledValue(); }));
        EXPECT_TRUE(shown->value().schemaAchievementCounts.isEmpty());

        // The folder comes (a first game played, appcache repaired); the watcher reports
        // its stats files.
        QFile::remove(appcache);
        steam->writeSchema(440, {{"1", "0", "ACH_A", "A", std::nullopt, false, "a"}});
        ASSERT_TRUE(statsChanges.has_value());
        statsChanges->add(440);
        // Exactly one more settled value: the report led to one rescan.
        ASSERT_TRUE(spinUntil([&] { return scans == 2; }));
        EXPECT_EQ(shown->value().schemaAchievementCounts.value(440), 1);

        // Made with the folder, it has no reason to scan at every change.
        statsChanges->add(440);
        // The short wait must end without a third scan.
        EXPECT_FALSE(spinUntil([&] { return scans > 2; }, 100));
        EXPECT_TRUE(warnings().isEmpty()) << warnings().join(QLatin1Char('\n')).toStdString();
        library.close();
    }
}

// The Steam ID is read when its holder is first built; a changed loginusers file is seen only
// after the holder is invalidated.
TEST_F(SteamHoldersTest, SteamIdIsReadOncePerBuild)
{
    steam->writeLoginUsers({{firstAccount.toUtf8(), true}});
    const auto container = containerWith(QString());
    EXPECT_EQ(container->read(steamIdProvider), firstAccount);
    steam->writeLoginUsers({{secondAccount.toUtf8(), true}});
    EXPECT_EQ(container->read(steamIdProvider), firstAccount);
    container->invalidate(steamIdProvider);
    EXPECT_EQ(container->read(steamIdProvider), secondAccount);
}

// With STEAM_ID naming the second account, the local user and the achievement source follow that
// account, while the snapshot keeps the most recent account from loginusers.
TEST_F(SteamHoldersTest, SteamIdChoosesTheLocalUnlockTimesButNotTheSnapshot)
{
    steam->writeLoginUsers({{firstAccount.toUtf8(), true}});
    steam->writeSchema(440, {{"1", "0", "ACH_A", "A", std::nullopt, false, "a"},
                             {"1", "1", "ACH_B", "B", std::nullopt, false, "b"}});
    steam->writeUserStats(101, 440, {{"1", "0", 1000}});
    // Account 202 unlocked both achievements, at times 1000 and 2000; account 101 unlocked only
    // the first.
    steam->writeUserStats(202, 440, {{"1", "0", 1000}, {"1", "1", 2000}});
    const auto container = containerWith(secondAccount);

    const LocalSteamUser user = container->read(localSteamUserProvider);
    EXPECT_EQ(user.accountId, 202);
    EXPECT_EQ(user.installation, reader.get());
    // Each unlock time is keyed by the schema's name for that entry: account 202's records 1/0 at
    // 1000 and 1/1 at 2000 come back as ACH_A and ACH_B.
    EXPECT_EQ(user.readLocalUnlockTimes(440), (QHash<QString, qint64>{{"ACH_A", 1000}, {"ACH_B", 2000}}));
    const LocalAchievementSource source = container->read(localAchievementSourceProvider);
    EXPECT_EQ(source.installation, reader.get());
    EXPECT_EQ(source.user, user);

    const LocalSteamSnapshot snapshot = awaitFuture(container->future(localSteamSnapshotProvider));
    EXPECT_EQ(snapshot.steamId, firstAccount);
    // Built from account 101's file: a single key, 440, with one unlock.
    EXPECT_EQ(snapshot.statsFiles.keys(), QList<qint64>{440});
    EXPECT_EQ(snapshot.statsFiles.value(440).unlockedCount, 1);
}

// A Steam folder with no loginusers file gives no account id, and asking for unlock times then
// returns an empty result.
TEST_F(SteamHoldersTest, WithoutAnAccountTheLocalUserHasNoAccountId)
{
    steam->makeSteamDir();
    const auto container = containerWith(QString());
    EXPECT_EQ(container->read(localSteamUserProvider).accountId, std::nullopt);
    EXPECT_TRUE(container->read(localSteamUserProvider).readLocalUnlockTimes(440).isEmpty());
}

// With no override, the installation holder hands back the reader registered in the service
// locator.
TEST_F(SteamHoldersTest, TheInstallationIsTheRegisteredReader)
{
    serviceLocator().registerInstance<SteamInstallationReader>(reader, QStringLiteral("SteamInstallationReader"));
    {
        Container container;
        EXPECT_EQ(container.read(steamInstallationProvider), reader);
    }
    // The container is destroyed before this reset, and the reset keeps the registration from
    // reaching later cases.
    serviceLocator().resetForTests();
}

// Cache files are found only inside the app's own librarycache folder, and only by a plain file
// name.
TEST_F(SteamHoldersTest, CachedImagesAreFoundByAppAndPlainFileName)
{
    steam->writeFile(QStringLiteral("appcache/librarycache/440/library_600x900.jpg"), "cover");
    steam->writeFile(QStringLiteral("appcache/librarycache/440/library_hero.jpg"), "hero");
    steam->writeFile(QStringLiteral("appcache/librarycache/440/icon.jpg"), "icon");
    // This file sits one level up and can be reached only through a path with .., which must not
    // be followed.
    steam->writeFile(QStringLiteral("appcache/librarycache/secret.jpg"), "outside the game's folder");
    const QString cache = steam->steamDir() + QStringLiteral("/appcache/librarycache/440/");
    const auto container = containerWith(QString());
    const auto awaitFile = [&](const auto& holder) { return awaitFuture(container->future(holder)); };

    struct Row {
        QString fileName;
        std::optional<QString> file;
    };
    // A missing file, a path with .., .. itself and the empty name all give no file.
    for (const Row& row : {Row{"icon.jpg", cache + "icon.jpg"}, Row{"missing.jpg", std::nullopt},
                           Row{"../secret.jpg", std::nullopt}, Row{"..", std::nullopt}, Row{"", std::nullopt}}) {
        SCOPED_TRACE(row.fileName.toStdString());
        EXPECT_EQ(awaitFile(libraryCacheFileProvider(440, row.fileName)), row.file);
    }
    // App 730 has no cache folder, so a name that exists for 440 is not found for 730.
    EXPECT_EQ(awaitFile(libraryCacheFileProvider(730, QStringLiteral("icon.jpg"))), std::nullopt);
    // The cover and hero holders resolve to fixed file names in the app's folder.
    EXPECT_EQ(awaitFile(libraryCoverFileProvider(440)), cache + "library_600x900.jpg");
    EXPECT_EQ(awaitFile(libraryHeroFileProvider(440)), cache + "library_hero.jpg");
    EXPECT_EQ(awaitFile(libraryHeroFileProvider(730)), std::nullopt);

    // Each (app, file name) is its own holder, kept for the run.
    EXPECT_TRUE(container->exists(libraryCacheFileProvider(440, QStringLiteral("icon.jpg"))));
    EXPECT_FALSE(container->exists(libraryCacheFileProvider(440, QStringLiteral("other.jpg"))));
}
