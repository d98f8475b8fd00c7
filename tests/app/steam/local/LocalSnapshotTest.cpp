#include "app/steam/local/LocalSnapshotBuilder.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "tests/app/steam/local/SteamHomeFixture.h"
#include "tests/support/Await.h"

#include <QDir>

using namespace kestrovin;
using kestrovin::test::await;

namespace {
using LocalSnapshotTest = kestrovin::test::SteamHomeFixture;
}

TEST_F(LocalSnapshotTest, ScansTheMostRecentAccountInABackgroundWorker)
{
    const QString steamDir = steam->steamDir();
    steam->writeLoginUsers({{"76561197960266184", true}}); // account 456
    steam->writeAppManifest(steamDir, 440, "Team Fortress 2", "Team Fortress 2");
    steam->writeSchema(440, {{"1", "0", "A", "A", std::nullopt, false, "a"}, {"1", "1", "B", "B", std::nullopt, false, "b"}});
    steam->writeSchema(570, {{"1", "0", "C", "C", std::nullopt, false, "c"}});
    steam->writeUserStats(456, 440, {{"1", "0", 1000}});
    steam->writeUserStats(123, 570, {{"1", "0", 1000}});
    steam->writeFile(QStringLiteral("appcache/stats/copy_of_UserGameStatsSchema_620.bin"),
                     steam->toBinaryKeyValues(steam->map({{"620", steam->map({})}})));
    steam->writeFile(QStringLiteral("appcache/stats/UserGameStatsSchema_730.bin"), QByteArray("\x00" "730\x00\x01", 6));
    steam->writeFile(QStringLiteral("appcache/stats/UserGameStats_456_730.bin"), QByteArray("\x00" "cache", 6));
    steam->writeFile(QStringLiteral("appcache/stats/notes.txt"), "x");

    SteamInstallationReader reader;
    const LocalSteamSnapshot snapshot = await(reader.loadLocalSnapshot());
    EXPECT_EQ(snapshot.steamId, QStringLiteral("76561197960266184"));
    EXPECT_EQ(snapshot.installedGames, (QList<InstalledGame>{{440, "Team Fortress 2", QStringLiteral("Team Fortress 2"), std::nullopt}}));
    EXPECT_EQ(snapshot.schemaAchievementCounts, (QHash<qint64, int>{{440, 2}, {570, 1}, {620, 0}}));
    ASSERT_EQ(snapshot.statsFiles.size(), 1);
    EXPECT_EQ(snapshot.statsFiles[440].unlockedCount, 1);
    EXPECT_TRUE(snapshot.statsFiles[440].modified.isValid());
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("[steam] schema UserGameStatsSchema_730.bin not parseable (mid-write?): "
                                                     "bvdf: unterminated key at byte 6")});
}

TEST_F(LocalSnapshotTest, WithoutAccountOrStatsFolderTheSnapshotIsPartial)
{
    const QString steamDir = steam->steamDir();
    steam->writeAppManifest(steamDir, 440, "TF2", "tf");
    steam->writeUserStats(456, 440, {{"1", "0", 1000}});
    const LocalSteamSnapshot snapshot = buildLocalSnapshot(steamDir, 0);
    EXPECT_FALSE(snapshot.steamId.has_value());
    EXPECT_EQ(snapshot.installedGames.size(), 1);
    EXPECT_TRUE(snapshot.statsFiles.isEmpty());
    EXPECT_EQ(buildLocalSnapshot(home() + QStringLiteral("/nowhere"), 0), LocalSteamSnapshot());
}

TEST_F(LocalSnapshotTest, AnUnlistableStatsFolderFailsTheSnapshot)
{
    QDir().mkpath(steam->steamDir() + QStringLiteral("/appcache"));
    ASSERT_TRUE(QFile::link(QStringLiteral("stats"), steam->statsDir()));
    SteamInstallationReader reader;
    EXPECT_ANY_THROW(await(reader.loadLocalSnapshot()));
}
