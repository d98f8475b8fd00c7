/*
 * Checks readAppManifest against app manifests that Steam itself wrote, kept in the conformance
 * set, and checks that a Steam home holding copies of four of them lists each one as installed.
 * The first test parses each file's text directly and compares the app id, name and install
 * folder. The second copies files into the fixture's steamapps folder, asks
 * SteamInstallationReader for the installed games and expects no warnings.
 */
#include "app/steam/local/SteamLibraries.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "tests/app/steam/local/SteamHomeFixture.h"
#include "tests/support/Await.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kestrovin;

namespace {

// Reads a file from the conformance set's vdf folder, whose location is fixed at build time. A
// file that does not open counts as a test failure, and the caller then gets empty text.
QString realManifest(const QString& path)
{
    QFile file(QStringLiteral(KESTROVIN_REAL_STEAM_DIR "/vdf/") + path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// One expected row: the file under the vdf folder, and the app id, name and install folder it must
// give.
struct ManifestCase {
    const char* path;
    qint64 appId;
    const char* name;
    const char* installDir;
};

using RealManifestsTest = kestrovin::test::SteamHomeFixture;

} // namespace

// App manifests written by Steam clients from 2019 to 2023: old and new key sets, a game
// caught mid-download, seven-digit app ids, two games sharing one install folder.
TEST(RealManifests, EachGivesItsAppNameAndInstallFolder)
{
    const QList<ManifestCase> cases{
        {"SardinBoy-SardinBoy/appmanifest_10.acf", 10, "Counter-Strike", "Half-Life"},
        {"SardinBoy-SardinBoy/appmanifest_70.acf", 70, "Half-Life", "Half-Life"},
        {"SardinBoy-SardinBoy/appmanifest_730.acf", 730, "Counter-Strike: Global Offensive", "Counter-Strike Global Offensive"},
        {"SardinBoy-SardinBoy/appmanifest_1263850.acf", 1263850, "Football Manager 2021", "Football Manager 2021"},
        {"novouss-python-acf-parser/2021-06-04/appmanifest_730.acf", 730, "Counter-Strike: Global Offensive",
         "Counter-Strike Global Offensive"},
        {"novouss-python-acf-parser/2023-02-04/appmanifest_730.acf", 730, "Counter-Strike: Global Offensive",
         "Counter-Strike Global Offensive"},
        {"quocbaosir-appdir/appmanifest_730.acf", 730, "Counter-Strike: Global Offensive", "Counter-Strike Global Offensive"},
        {"perXautomatik-win-dotfiles/appmanifest_2600.acf", 2600, "Vampire: The Masquerade - Bloodlines",
         "Vampire The Masquerade - Bloodlines"},
        {"perXautomatik-win-dotfiles/appmanifest_242640.acf", 242640, "Styx: Master of Shadows", "Styx"},
    };
    for (const ManifestCase& c : cases) {
        SCOPED_TRACE(c.path);
        // Each file's text goes to readAppManifest whole, with no Steam home around it; an empty
        // result stops the row.
        const std::optional<InstalledGame> game = readAppManifest(realManifest(QString::fromLatin1(c.path)));
        ASSERT_TRUE(game.has_value());
        EXPECT_EQ(game->appId, c.appId);
        EXPECT_EQ(game->name, QString::fromUtf8(c.name));
        EXPECT_EQ(game->installDir, QString::fromUtf8(c.installDir));
        EXPECT_EQ(game->lastPlayed, std::nullopt); // none of these clients wrote one
    }
}

TEST_F(RealManifestsTest, AFolderOfRealManifestsListsEveryInstalledGame)
{
    const QString steamapps = steam->steamDir() + QStringLiteral("/steamapps/");
    QDir().mkpath(steamapps);
    // The files keep their appmanifest_ names in the fixture's steamapps folder, and no
    // libraryfolders.vdf is written.
    for (const char* name : {"appmanifest_10.acf", "appmanifest_70.acf", "appmanifest_730.acf", "appmanifest_1263850.acf"}) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(KESTROVIN_REAL_STEAM_DIR "/vdf/SardinBoy-SardinBoy/") + QLatin1String(name),
                                steamapps + QLatin1String(name)));
    }
    SteamInstallationReader reader;
    const QList<InstalledGame> games = kestrovin::test::await(reader.loadInstalledGames());
    QList<qint64> appIds;
    for (const InstalledGame& game : games)
        appIds.append(game.appId);
    // Sorted first, because the order of the reader's list is not what this test checks.
    std::sort(appIds.begin(), appIds.end());
    EXPECT_EQ(appIds, (QList<qint64>{10, 70, 730, 1263850}));
    // Real manifests with plain install folders must raise no warning; any warning that does
    // appear is printed.
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(QLatin1Char('\n')).toStdString();
}
