/*
 * Tests buildLocalSnapshot and SteamInstallationReader::loadLocalSnapshot against a fake Steam
 * home that the SteamHomeFixture's `steam` helper writes file by file. A snapshot carries the most
 * recent account's Steam ID, the installed games from app manifests, a count of achievements for
 * each schema file and, for each of that account's stats files, its unlocked count. Each case
 * writes a home, builds the snapshot (directly, or by awaiting the reader's worker) and checks its
 * fields and the logged warnings. The cases cover a missing account or folder, an unreadable stats
 * folder, damaged manifests and files, and a pool with a single thread.
 */
#include "app/steam/local/LocalGameAchievements.h"
#include "app/steam/local/LocalSnapshotBuilder.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "tests/app/steam/local/SteamHomeFixture.h"
#include "tests/support/Await.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

using namespace kestrovin;
using kestrovin::test::await;

namespace {

using LocalSnapshotTest = kestrovin::test::SteamHomeFixture;
}

// The snapshot must name account 456, list the one manifest, count every parseable schema and read
// only that account's stats files. Files of other accounts, files that are not schemas and files
// that cannot be parsed are left out, and each file that cannot be parsed gives one warning.
TEST_F(LocalSnapshotTest, ScansTheMostRecentAccountInABackgroundWorker)
{
    const QString steamDir = steam->steamDir();
    steam->writeLoginUsers({{"76561197960266184", true}}); // account 456
    steam->writeAppManifest(steamDir, 440, "Team Fortress 2", "Team Fortress 2");
    // Two schema entries for 440 and one for 570 give the counts 2 and 1 expected below, whichever
    // account is logged in.
    steam->writeSchema(440, {{"1", "0", "A", "A", std::nullopt, false, "a"}, {"1", "1", "B", "B", std::nullopt, false, "b"}});
    steam->writeSchema(570, {{"1", "0", "C", "C", std::nullopt, false, "c"}});
    steam->writeUserStats(456, 440, {{"1", "0", 1000}});
    // Account 123 is not the logged-in account, so its stats for 570 must not reach statsFiles.
    steam->writeUserStats(123, 570, {{"1", "0", 1000}});
    // The expected counts show that this copy is taken as app 620's schema, and its empty root
    // gives a count of 0.
    steam->writeFile(QStringLiteral("appcache/stats/copy_of_UserGameStatsSchema_620.bin"),
                     steam->toBinaryKeyValues(steam->map({{"620", steam->map({})}})));
    // A schema that is too short to parse and a stats file that is not binary KeyValues each
    // produce one of the two warnings checked below; the text file produces none.
    steam->writeFile(QStringLiteral("appcache/stats/UserGameStatsSchema_730.bin"), QByteArray("\x00" "730\x00\x01", 6));
    steam->writeFile(QStringLiteral("appcache/stats/UserGameStats_456_730.bin"), QByteArray("\x00" "cache", 6));
    steam->writeFile(QStringLiteral("appcache/stats/notes.txt"), "x");

    SteamInstallationReader reader;
    const LocalSteamSnapshot snapshot = await(reader.loadLocalSnapshot());
    EXPECT_EQ(snapshot.steamId, QStringLiteral("76561197960266184"));
    EXPECT_EQ(snapshot.installedGames, (QList<InstalledGame>{{440, "Team Fortress 2", QStringLiteral("Team Fortress 2"), std::nullopt}}));
    EXPECT_EQ(snapshot.schemaAchievementCounts, (QHash<qint64, int>{{440, 2}, {570, 1}, {620, 0}}));
    // Only 440 remains: the stats for 570 belong to another account, and the file for 730 fails to
    // parse.
    ASSERT_EQ(snapshot.statsFiles.size(), 1);
    EXPECT_EQ(snapshot.statsFiles[440].unlockedCount, 1);
    // A stats file that was read must come with a valid modified time.
    EXPECT_TRUE(snapshot.statsFiles[440].modified.isValid());
    // The folder is read in parallel: the lines come in any order.
    QStringList lines = warnings();
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("[steam] schema UserGameStatsSchema_730.bin not parseable, left out of this "
                                                 "run's counts: bvdf: unterminated key at byte 6"),
                                  QStringLiteral("[steam] stats file UserGameStats_456_730.bin cannot be read (not a binary "
                                                 "KeyValues file: bvdf: unterminated key at byte 1); its unlocks are left out")}));
}

TEST_F(LocalSnapshotTest, IsBuiltInAPooledWorkerWhenThatWorkerHoldsThePoolsOnlyThread)
{
    // A machine with one core gives the shared pool one thread, and the snapshot is built
    // in a pooled worker: its stats files must not wait for another thread of that pool.
    const QString steamDir = steam->steamDir();
    steam->writeLoginUsers({{"76561197960266184", true}}); // account 456
    // Thirty apps, each with a schema and a stats file for account 456, give the build thirty
    // files to read, so any step that waited on another pooled task would stall.
    for (qint64 appId = 10; appId < 40; ++appId) {
        steam->writeSchema(appId, {{"1", "0", "A", "A", std::nullopt, false, "a"}});
        steam->writeUserStats(456, appId, {{"1", "0", 1000}});
    }
    // The pool's own limit is saved so it can be put back, and the limit is then cut to one
    // thread, which the build below occupies.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QFuture<LocalSteamSnapshot> building = QtConcurrent::run([steamDir] { return buildLocalSnapshot(steamDir, 0); });
    // Polling against a 30-second deadline, instead of blocking on the future, turns a stalled
    // build into a failed assertion rather than a hung test.
    const QDeadlineTimer deadline(30'000);
    while (!building.isFinished() && !deadline.hasExpired())
        QThread::msleep(5);
    // Read before the limit is restored, because restoring it could let a stalled build finish.
    const bool ended = building.isFinished();
    // Room again, so that a stalled build still ends and the case with it.
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(ended);
    const LocalSteamSnapshot snapshot = building.result();
    // Thirty entries in each field, one for every app from 10 to 39.
    EXPECT_EQ(snapshot.schemaAchievementCounts.size(), 30);
    EXPECT_EQ(snapshot.statsFiles.size(), 30);
}

// No loginusers file is written, so there is no account: the manifest still lists one game, but
// the stats written for account 456 are matched to no one.
TEST_F(LocalSnapshotTest, WithoutAccountOrStatsFolderTheSnapshotIsPartial)
{
    const QString steamDir = steam->steamDir();
    steam->writeAppManifest(steamDir, 440, "TF2", "tf");
    steam->writeUserStats(456, 440, {{"1", "0", 1000}});
    const LocalSteamSnapshot snapshot = buildLocalSnapshot(steamDir, 0);
    EXPECT_FALSE(snapshot.steamId.has_value());
    EXPECT_EQ(snapshot.installedGames.size(), 1);
    EXPECT_TRUE(snapshot.statsFiles.isEmpty());
    // A home with no Steam folder at all yields a snapshot equal to the default one.
    EXPECT_EQ(buildLocalSnapshot(home() + QStringLiteral("/nowhere"), 0), LocalSteamSnapshot());
}

// A stats folder that is a link loop, or that cannot be read, must cost only the schema counts and
// the stats files; the account and the installed games still come through.
TEST_F(LocalSnapshotTest, AStatsFolderThatCannotBeReadLeavesTheSnapshotWithoutLocalStats)
{
    const QString steamDir = steam->steamDir();
    steam->writeLoginUsers({{"76561197960265829", true}});
    steam->writeAppManifest(steamDir, 440, "TF2", "tf");
    steam->writeSchema(440, {{"1", "0", "ACH_A", "A", std::nullopt, false, "a"}});
    steam->writeUserStats(101, 440, {{"1", "0", 1000}});
    // The real folder is moved aside so that its contents can be put back for the permission case
    // below.
    const QString aside = steamDir + QStringLiteral("/stats.aside");
    ASSERT_TRUE(QDir().rename(steam->statsDir(), aside));
    ASSERT_TRUE(QFile::link(QStringLiteral("stats"), steam->statsDir())); // a loop: it cannot be looked at
    SteamInstallationReader reader;
    const LocalSteamSnapshot withoutStats = await(reader.loadLocalSnapshot());
    EXPECT_EQ(withoutStats.steamId, QStringLiteral("76561197960265829"));
    EXPECT_EQ(withoutStats.installedGames.size(), 1);
    EXPECT_TRUE(withoutStats.schemaAchievementCounts.isEmpty());
    EXPECT_TRUE(withoutStats.statsFiles.isEmpty());
    if (::geteuid() != 0) {
        // A folder this user may not read (root reads every folder).
        ASSERT_TRUE(QFile::remove(steam->statsDir()));
        ASSERT_TRUE(QDir().rename(aside, steam->statsDir()));
        ASSERT_TRUE(QFile::setPermissions(steam->statsDir(), QFileDevice::Permissions()));
        // An unreadable folder must give exactly the snapshot that the loop gave.
        EXPECT_EQ(buildLocalSnapshot(steamDir, 0), withoutStats);
        // The owner's rights are given back so the folder can be listed and removed after the
        // case.
        ASSERT_TRUE(QFile::setPermissions(steam->statsDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                 | QFileDevice::ExeOwner));
    }
}

// Seven manifests whose installdir is not a plain folder name, a library that is gone, a library
// without steamapps and a stats file of random bytes must each give one warning, however often the
// home is scanned.
TEST_F(LocalSnapshotTest, ADamagedHomeSaysOnceForEachFileWhatIsWrongWithIt)
{
    const QString steamDir = steam->steamDir();
    steam->writeLoginUsers({{"76561197960266184", true}}); // account 456
    const QString goneLibrary = home() + QStringLiteral("/removed-drive/SteamLibrary");
    const QString emptyLibrary = home() + QStringLiteral("/EmptyLibrary");
    QDir().mkpath(emptyLibrary);
    steam->writeLibraryFolders({steamDir, goneLibrary, emptyLibrary});

    struct Manifest {
        qint64 appId;
        QByteArray installDir;
        bool installed;
    };
    // Only 440 has a plain folder name. The installed flag marks the one entry that must be
    // listed, and the other entries build the expected warnings.
    const Manifest manifests[] = {
        {440, "Team Fortress 2", true}, {10, "../../etc", false}, {20, "..", false}, {30, ".", false},
        {40, "", false},                {50, "common/evil", false}, {60, "a\\b", false}, {70, "/etc", false},
    };
    for (const Manifest& manifest : manifests)
        steam->writeAppManifest(steamDir, manifest.appId, "Game", manifest.installDir);

    // A megabyte of noise where the account's stats file of 440 should be.
    QByteArray noise(1024 * 1024, Qt::Uninitialized);
    // A fixed seed makes the noise the same on every run.
    QRandomGenerator random(36);
    for (char& byte : noise)
        byte = char(random.bounded(256));
    steam->writeFile(QStringLiteral("appcache/stats/UserGameStats_456_440.bin"), noise);
    steam->writeSchema(440, {{"1", "0", "A", "A", std::nullopt, false, "a"}});

    // Scanned again and again, as the app does: each file is named once.
    for (int pass = 0; pass < 3; ++pass) {
        const LocalSteamSnapshot snapshot = buildLocalSnapshot(steamDir, 0);
        QList<qint64> installed;
        for (const InstalledGame& game : snapshot.installedGames)
            installed.append(game.appId);
        EXPECT_EQ(installed, QList<qint64>{440});
        // The noise file yields no entry for 440, even though the schema for 440 parses.
        EXPECT_TRUE(snapshot.statsFiles.isEmpty());
        // Reading unlock times straight from the same file also gives nothing, and the count below
        // still holds only one line for this file.
        EXPECT_TRUE(readLocalUnlockTimesIn(steam->statsDir(), 456, 440).isEmpty());
    }

    QStringList lines = warnings();
    lines.sort();
    // Ten lines: seven manifests, two library folders and one stats file, each named once across
    // the three passes.
    ASSERT_EQ(lines.size(), 10) << lines.join(QLatin1Char('\n')).toStdString();
    QStringList expectedStarts;
    for (const Manifest& manifest : manifests) {
        if (!manifest.installed) {
            expectedStarts.append(QStringLiteral("[steam] %1/steamapps/appmanifest_%2.acf: installdir \"%3\" is not a plain "
                                                 "folder name; the game counts as not installed")
                                      .arg(steamDir)
                                      .arg(manifest.appId)
                                      .arg(QString::fromUtf8(manifest.installDir)));
        }
    }
    expectedStarts.append(QStringLiteral("[steam] library folder %1 named in libraryfolders.vdf does not exist; skipped").arg(goneLibrary));
    expectedStarts.append(
        QStringLiteral("[steam] library folder %1 named in libraryfolders.vdf has no steamapps folder; skipped").arg(emptyLibrary));
    // Only the start of this line is fixed, because the parser's detail depends on where the noise
    // first fails.
    expectedStarts.append(QStringLiteral("[steam] stats file UserGameStats_456_440.bin cannot be read (not a binary KeyValues file: "));
    // Both lists are sorted so that the i-th warning is paired with the i-th expected start.
    expectedStarts.sort();
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(expectedStarts[i])) << lines[i].toStdString() << "\n" << expectedStarts[i].toStdString();
    // The stats line must still close with the same ending, whatever detail the parser puts in the
    // middle.
    EXPECT_TRUE(lines.filter(QStringLiteral("stats file")).constFirst().endsWith(QStringLiteral("); its unlocks are left out")));
}
