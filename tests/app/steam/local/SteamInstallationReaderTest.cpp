/*
 * Exercises the reader of a local Steam installation against folders built under a temporary HOME:
 * account detection from loginusers.vdf, language from registry.vdf and the locale, installed
 * games across library folders, playtimes from localconfig.vdf, library-cache lookups, and
 * achievement schema and unlock times from the stats folder. SteamInstallationReaderTest adds a
 * VirtualClock through ClockOverride, so memo lifetimes are stepped with clock.advance while file
 * modification times stay real. Asynchronous loads are driven to completion with await. Most tests
 * end by checking the captured warning lines, which pin both their wording and how often each
 * problem is reported.
 */
#include "app/steam/local/LocalSteamUser.h"
#include "app/steam/local/SteamAccount.h"
#include "app/steam/local/LocalGameAchievements.h"
#include "app/steam/local/LocalSnapshotBuilder.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "app/steam/local/SteamLanguage.h"
#include "app/steam/local/SteamLibraries.h"
#include "tests/app/steam/local/SteamHomeFixture.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "tests/support/Await.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sys/stat.h>

using namespace kestrovin;
using kestrovin::test::await;

namespace {

using Fixture = kestrovin::test::SteamHomeFixture;

class SteamInstallationReaderTest : public Fixture {
protected:
    // Declared before clockOverride so it is constructed first and destroyed last, outliving the
    // override that takes it by reference.
    VirtualClock clock;
    ClockOverride clockOverride{clock};
    SteamInstallationReader makeReader() { return SteamInstallationReader(); }
};

// Opens the file read-write because setFileTime acts on an open QFile; an ASSERT failure here
// returns from this helper only, not from the calling test.
void setModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Keeps the games' order, so tests comparing against a list also check scan order.
QList<qint64> appIds(const QList<InstalledGame>& games)
{
    QList<qint64> ids;
    for (const InstalledGame& game : games)
        ids << game.appId;
    return ids;
}

} // namespace

TEST_F(SteamInstallationReaderTest, WithoutASteamFolderEverythingIsEmptyAfterOneWarning)
{
    // Two calls but one warning: the missing base dir is reported once, and every later call here,
    // the async loads included, answers empty without adding a line.
    SteamInstallationReader reader;
    EXPECT_FALSE(reader.resolveBaseDir().has_value());
    EXPECT_FALSE(reader.resolveBaseDir().has_value());
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("[steam] no Steam base dir (HOME=%1) — tried: %1/Library/Application Support/Steam")
                                          .arg(home())});
    EXPECT_EQ(reader.currentSteamId(QString()), QString());
    EXPECT_EQ(reader.currentSteamIdSource(QString()), SteamIdSource::none);
    // An explicit SteamID is passed through unchanged and counts as autoDetected even without a
    // Steam folder, while an empty one yields an empty id and source none.
    EXPECT_EQ(reader.currentSteamId(QStringLiteral("76561197960265729")), QStringLiteral("76561197960265729"));
    EXPECT_EQ(reader.currentSteamIdSource(QStringLiteral("76561197960265729")), SteamIdSource::autoDetected);
    EXPECT_TRUE(await(reader.loadInstalledGames()).isEmpty());
    EXPECT_TRUE(await(reader.loadPlaytimes()).isEmpty());
    EXPECT_FALSE(reader.readLocalSchema(440).has_value());
    EXPECT_EQ(await(reader.loadLocalSnapshot()), LocalSteamSnapshot());
    EXPECT_FALSE(await(reader.findLibraryCacheFile(440, QStringLiteral("library_hero.jpg"))).has_value());
    EXPECT_EQ(warnings().size(), 1);
}

TEST_F(SteamInstallationReaderTest, WithHomeUnsetTheCandidateIsRelative)
{
    // With HOME unset the candidate has no prefix, so the warning shows an empty HOME= and the
    // relative path.
    qunsetenv("HOME");
    SteamInstallationReader reader;
    EXPECT_FALSE(reader.resolveBaseDir().has_value());
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("[steam] no Steam base dir (HOME=) — tried: Library/Application Support/Steam")});
}

TEST(SteamAccount, PicksTheMostRecentUser)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<QString> expected;
    };
    // A user counts as most recent only when MostRecent is exactly "1", so "01" does not; with
    // none marked, the first key in file order wins. Keys come back as the file spells them,
    // leading space and zeros included, and an empty or absent users map gives nullopt.
    const Case cases[] = {
        {"second marked", R"("users" { "76561197960265729" { "MostRecent" "0" } "76561197960265730" { "MostRecent" "1" } })",
         QStringLiteral("76561197960265730")},
        {"none marked", R"("users" { "76561197960265729" { "AccountName" "a" } "76561197960265730" { } })",
         QStringLiteral("76561197960265729")},
        {"01 is not marked", R"("users" { "7656119796026572900" { } "76561197960265730" { "MostRecent" "01" } })",
         QStringLiteral("7656119796026572900")},
        {"key as the file spells it", R"("users" { " 0076561197960265731" { "MostRecent" "1" } })",
         QStringLiteral(" 0076561197960265731")},
        {"no users", R"("users" { })", std::nullopt},
        {"no users map", R"("other" "x")", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readMostRecentUser(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(SteamAccount, ToAccountIdTakesTheSteamId64Base)
{
    // The account id is the SteamID64 minus 76561197960265728: " +76561198000000000 " is trimmed
    // and gives 39734272. The base itself (account 0), values below it, a minus sign, non-digits,
    // an empty string and a value past the 64-bit range all give nullopt.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"76561197960265729", 1},        {" +76561198000000000 ", 39734272}, {"76561197960265728", std::nullopt},
        {"12", std::nullopt},            {"-76561197960265729", std::nullopt}, {"7656119796026572x", std::nullopt},
        {"", std::nullopt},              {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(toAccountId(QString::fromUtf8(text)), expected) << text;
}

TEST_F(SteamInstallationReaderTest, ReadsTheMostRecentAccountOnEveryCall)
{
    steam->writeLoginUsers({{"76561197960265729", false}, {"76561197960265730", true}});
    auto reader = makeReader();
    EXPECT_EQ(reader.readMostRecentSteamId(), QStringLiteral("76561197960265730"));
    // Each call rereads the file: this cut-off write makes it nullopt with a warning whose offset,
    // 9, is just past the opening brace of the unclosed block.
    steam->writeFile(QStringLiteral("config/loginusers.vdf"), "\"users\" {");
    EXPECT_FALSE(reader.readMostRecentSteamId().has_value());
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("[steam] loginusers.vdf is not parseable (mid-write?): vdf: unclosed block at offset 9")});
    steam->writeFile(QStringLiteral("config/loginusers.vdf"), "\"users\" { \"\xff\" { } }");
    EXPECT_FALSE(reader.readMostRecentSteamId().has_value());
    EXPECT_EQ(warnings().size(), 1); // not valid UTF-8: a file-system error, no line
}

TEST_F(SteamInstallationReaderTest, TheInstallationFactsAreReadInTheBackgroundOnceAndThenAnsweredFromMemory)
{
    steam->writeLoginUsers({{"76561197960265729", false}, {"76561197960265730", true}});
    steam->writeFile(QStringLiteral("registry.vdf"), "\"Registry\" { \"steamglobal\" { \"language\" \"Russian\" } }");
    auto reader = makeReader();
    // Awaiting this once fills the memory the later synchronous calls answer from; "Russian" in
    // the file comes back lowercased.
    await(reader.loadInstallationFacts());

    // Files changed afterwards are not read again on the calling thread.
    steam->writeLoginUsers({{"76561197960265731", true}});
    steam->writeFile(QStringLiteral("registry.vdf"), "\"Registry\" { \"language\" \"german\" }");
    EXPECT_EQ(reader.resolveBaseDir(), steam->steamDir());
    EXPECT_EQ(reader.currentSteamId(QString()), QStringLiteral("76561197960265730"));
    EXPECT_EQ(reader.currentSteamIdSource(QString()), SteamIdSource::autoDetected);
    EXPECT_EQ(reader.currentSteamId(QStringLiteral("76561197960265729")), QStringLiteral("76561197960265729"));
    EXPECT_EQ(reader.resolveSteamLanguage(), QStringLiteral("russian"));
    // Asked outright, the file is read again.
    EXPECT_EQ(reader.readMostRecentSteamId(), QStringLiteral("76561197960265731"));
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(SteamInstallationReaderTest, WithoutASteamFolderTheFactsGiveNoAccountAndOneWarning)
{
    auto reader = makeReader();
    await(reader.loadInstallationFacts());
    EXPECT_FALSE(reader.resolveBaseDir().has_value());
    EXPECT_EQ(reader.currentSteamId(QString()), QString());
    // Without a Steam folder the language falls back to the mapping of the system locale name, and
    // the single warning is the missing base dir.
    EXPECT_EQ(reader.resolveSteamLanguage(), steamLanguageForLocale(QLocale::system().name()));
    EXPECT_EQ(warnings().size(), 1);
}

TEST_F(SteamInstallationReaderTest, ScansEveryLibraryOnceInLibraryOrder)
{
    const QString steamDir = steam->steamDir();
    const QString second = home() + QStringLiteral("/Games/Second");
    const QString missing = home() + QStringLiteral("/Games/Missing");
    // second is listed twice and missing does not exist: the duplicate is scanned once, and the
    // missing folder costs one warning, not a failure.
    steam->writeLibraryFolders({steamDir, second, second, missing});
    // The Steam folder is first in the list, so its game is expected at index 0 and compared in
    // full.
    steam->writeAppManifest(steamDir, 10, "Counter-Strike", "Counter-Strike", 1633000000);
    steam->writeAppManifest(second, 20, "Second Game", "Second");
    // appId 10 also exists in second; both copies are kept, one per library.
    steam->writeAppManifest(second, 10, "Counter-Strike", "Counter-Strike");
    // These manifests cover the rejects: appid 0 and "abc" are dropped, " 40 " is trimmed to 40,
    // the unclosed block of 50 is the one parse warning, and the .txt suffix and the capital A
    // keep 60 and 70 out of the result without any warning.
    steam->writeFile(second + QStringLiteral("/steamapps/appmanifest_0.acf"), R"("AppState" { "appid" "0" "name" "Zero" })");
    steam->writeFile(second + QStringLiteral("/steamapps/appmanifest_30.acf"), R"("AppState" { "appid" "abc" })");
    steam->writeFile(second + QStringLiteral("/steamapps/appmanifest_40.acf"), R"("AppState" { "appid" " 40 " })");
    steam->writeFile(second + QStringLiteral("/steamapps/appmanifest_50.acf"), R"("AppState" { "appid" "50" )");
    steam->writeFile(second + QStringLiteral("/steamapps/appmanifest_60.txt"), R"("AppState" { "appid" "60" })");
    steam->writeFile(second + QStringLiteral("/steamapps/Appmanifest_70.acf"), R"("AppState" { "appid" "70" })");

    const QList<InstalledGame> games = scanInstalledGames(steamDir, 0);
    ASSERT_EQ(games.size(), 4);
    EXPECT_EQ(games[0], (InstalledGame{10, "Counter-Strike", QStringLiteral("Counter-Strike"), 1633000000}));
    // Only the order of libraries is checked; games within the second library are sorted before
    // comparing, so the test does not rely on their order there.
    QList<qint64> secondIds = appIds(games.mid(1));
    std::sort(secondIds.begin(), secondIds.end());
    EXPECT_EQ(secondIds, (QList<qint64>{10, 20, 40}));
    const auto noName = std::find_if(games.begin(), games.end(), [](const InstalledGame& g) { return g.appId == 40; });
    // A manifest holding only an appid gives an empty name and no other values.
    EXPECT_EQ(*noName, (InstalledGame{40, QString(), std::nullopt, std::nullopt}));
    // Offset 12 is just past the '{' of the appmanifest_50 text, and the missing-library line
    // follows it, in the order the libraries are listed.
    EXPECT_EQ(warnings(), (QStringList{QStringLiteral("[steam] appmanifest is not parseable (mid-write?): vdf: unclosed block at offset 12"),
                                       QStringLiteral("[steam] library folder %1 named in libraryfolders.vdf does not exist; skipped")
                                           .arg(missing)}));
}

TEST_F(SteamInstallationReaderTest, LibraryFoldersLayoutsAndFailures)
{
    const QString steamDir = steam->steamDir();
    const QString other = home() + QStringLiteral("/Other");
    steam->writeAppManifest(steamDir, 10, "A", "A");
    steam->writeAppManifest(other, 20, "B", "B");
    struct Case {
        const char* name;
        std::optional<QByteArray> libraryFolders;
        QList<qint64> expected;
    };
    // The Steam folder is scanned whatever the file says; only the new layout, with a "path"
    // inside each numbered block, adds another library. Plain path values of the old layout, a
    // file cut off mid-string and a file with no numbered blocks all leave just game 10.
    const Case cases[] = {
        {"missing file", std::nullopt, {10}},
        {"malformed file", QByteArray("\"libraryfolders\" { \"0\" { \"path\" \"") + other.toUtf8(), {10}},
        {"old layout with plain paths", "\"LibraryFolders\" { \"TimeNextStatsReport\" \"1\" \"1\" \"" + other.toUtf8() + "\" }", {10}},
        {"transitional layout", "\"libraryfolders\" { \"contentstatsid\" \"-1\" }", {10}},
        {"new layout", "\"libraryfolders\" { \"0\" { \"path\" \"" + other.toUtf8() + "\" } }", {10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case so a case without a file really has none.
        QFile::remove(steamDir + QStringLiteral("/steamapps/libraryfolders.vdf"));
        if (c.libraryFolders)
            steam->writeFile(QStringLiteral("steamapps/libraryfolders.vdf"), *c.libraryFolders);
        EXPECT_EQ(appIds(scanInstalledGames(steamDir, 0)), c.expected);
    }
}

TEST_F(SteamInstallationReaderTest, AnUnreadableLibraryIsSkippedAndSaidOnceARun)
{
    const QString steamDir = steam->steamDir();
    const QString broken = home() + QStringLiteral("/Broken");
    const QString alsoBroken = home() + QStringLiteral("/AlsoBroken");
    const QString fine = home() + QStringLiteral("/Fine");
    for (const QString& library : {broken, alsoBroken}) {
        QDir().mkpath(library);
        // A link to itself: testing the folder fails with an error, not with "not there".
        ASSERT_TRUE(QFile::link(QStringLiteral("steamapps"), library + QStringLiteral("/steamapps")));
    }
    // Broken libraries sit on either side of a good one, showing that a failure neither stops the
    // scan nor hides later libraries.
    steam->writeLibraryFolders({broken, fine, alsoBroken});
    steam->writeAppManifest(steamDir, 10, "A", "A");
    steam->writeAppManifest(fine, 20, "B", "B");

    // Every scan skips them (the running-game poll scans once a minute); each is said
    // with the first.
    for (int scan = 0; scan < 3; ++scan)
        EXPECT_EQ(appIds(scanInstalledGames(steamDir, 0)), (QList<qint64>{10, 20}));
    ASSERT_EQ(warnings().size(), 2) << warnings().join(QLatin1Char('\n')).toStdString();
    // The error detail after " (" depends on the system, so only the text up to it is compared.
    const QString skipped = QStringLiteral("[steam] library folders skipped, cannot be read: ");
    EXPECT_TRUE(warnings()[0].startsWith(skipped + broken + QStringLiteral(" ("))) << warnings()[0].toStdString();
    EXPECT_TRUE(warnings()[1].startsWith(skipped + alsoBroken + QStringLiteral(" ("))) << warnings()[1].toStdString();
}

TEST_F(SteamInstallationReaderTest, InstalledGamesAreKeptFor60SecondsWhileLibraryFoldersIsUnchanged)
{
    const QString steamDir = steam->steamDir();
    steam->writeLibraryFolders({steamDir});
    steam->writeAppManifest(steamDir, 10, "A", "A");
    auto reader = makeReader();
    // The first load scans and starts the 60-second memo on the virtual clock.
    EXPECT_EQ(appIds(await(reader.loadInstalledGames())), QList<qint64>{10});

    steam->writeAppManifest(steamDir, 20, "B", "B");
    // 59 virtual seconds is still inside the window, so manifest 20 stays unseen.
    clock.advance(std::chrono::seconds(59));
    EXPECT_EQ(appIds(await(reader.loadInstalledGames())), QList<qint64>{10});
    EXPECT_EQ(appIds(await(reader.loadInstalledGames())), QList<qint64>{10}); // the memo answers more than once

    // A changed modification time on libraryfolders.vdf discards the memo early; it is set 5
    // seconds ahead so it surely differs from the time the file was written with.
    setModified(steamDir + QStringLiteral("/steamapps/libraryfolders.vdf"), QDateTime::currentDateTimeUtc().addSecs(5));
    QList<qint64> ids = appIds(await(reader.loadInstalledGames()));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<qint64>{10, 20}));

    steam->writeAppManifest(steamDir, 30, "C", "C");
    // The rescan at the mtime change restarted the 60 seconds, so 59 seconds later game 30 is
    // still hidden.
    clock.advance(std::chrono::seconds(59));
    EXPECT_EQ(await(reader.loadInstalledGames()).size(), 2);
    // Two more make 61 seconds, past the limit, and the rescan finds all three.
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(await(reader.loadInstalledGames()).size(), 3);
}

TEST_F(SteamInstallationReaderTest, ReadsPlaytimesWithMixedKeyCase)
{
    steam->writeLoginUsers({{"76561197960265829", true}}); // account 101
    // The file lives under userdata/101 because 76561197960265829 minus the base 76561197960265728
    // is 101.
    steam->writeFile(QStringLiteral("userdata/101/config/localconfig.vdf"), R"(
"UserLocalConfigStore"
{
	"software"
	{
		"valve" { "Steam" { "Apps" {
			"440" { "playtime" "125" }
			"570" { "Playtime" "-3" }
			"620" { "Playtime" "lots" }
			"abc" { "Playtime" "5" }
			"730" { "LastPlayed" "1" }
			"10" "flat"
			"20" { "PLAYTIME" " 7 " "Playtime" "8" }
		} } }
	}
}
)");
    auto reader = makeReader();
    // Only 440 and 20 survive: negative, non-numeric and missing playtimes, a non-numeric app key
    // and a plain string instead of a block are all dropped. Key case differs across entries; for
    // 20 the result is the 8 under "Playtime", not the " 7 " under "PLAYTIME".
    EXPECT_EQ(await(reader.loadPlaytimes()), (QHash<qint64, qint64>{{440, 125}, {20, 8}}));
    EXPECT_EQ(await(reader.loadPlaytimeFor(440)), 125);
    // 570's negative value reads as no playtime, not as -3.
    EXPECT_EQ(await(reader.loadPlaytimeFor(570)), std::nullopt);
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(SteamInstallationReaderTest, PlaytimesFollowTheFileAndItsAccount)
{
    steam->writeLoginUsers({{"76561197960265829", true}}); // account 101
    auto reader = makeReader();
    EXPECT_TRUE(await(reader.loadPlaytimes()).isEmpty()); // no file: no line
    EXPECT_TRUE(warnings().isEmpty());

    steam->writeLocalConfig(101, {{440, 60}});
    steam->writeLocalConfig(102, {{440, 90}});
    // Both accounts' files get the same mtime, so only the path can tell the memo they are
    // different files.
    const QDateTime sameTime = QDateTime::currentDateTimeUtc().addSecs(-100);
    setModified(steam->steamDir() + QStringLiteral("/userdata/101/config/localconfig.vdf"), sameTime);
    setModified(steam->steamDir() + QStringLiteral("/userdata/102/config/localconfig.vdf"), sameTime);
    EXPECT_EQ(await(reader.loadPlaytimeFor(440)), 60);
    EXPECT_EQ(await(reader.loadPlaytimeFor(440)), 60); // from the memo
    EXPECT_EQ(await(reader.loadPlaytimeFor(440)), 60); // and again

    // Another account logs in: its file has the same time stamp, but another path.
    steam->writeLoginUsers({{"76561197960265830", true}});
    // 90 shows the logged-in account is looked up afresh rather than kept alongside the memoized
    // playtimes.
    EXPECT_EQ(await(reader.loadPlaytimeFor(440)), 90);

    // The cut-off file gives empty playtimes, and offset 24 is just past the '{' that never
    // closes.
    steam->writeFile(QStringLiteral("userdata/102/config/localconfig.vdf"), "\"UserLocalConfigStore\" {");
    EXPECT_TRUE(await(reader.loadPlaytimes()).isEmpty());
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("[steam] localconfig.vdf is not parseable (mid-write?): vdf: unclosed block at offset 24")});
}

TEST(SteamLanguage, MapsLocaleNames)
{
    // Region decides the Spanish, Portuguese and Chinese variants: es_MX is latam, pt_BR
    // brazilian, zh_TW and zh_HK traditional, while the hyphenated zh-Hant-TW yields schinese. An
    // encoding suffix like .UTF-8 is ignored, an empty name or one such as nb_NO falls back to
    // english, and a bare RU still maps.
    const std::pair<const char*, const char*> cases[] = {
        {"es_MX", "latam"},    {"es_ES", "spanish"}, {"es", "spanish"},      {"pt_BR", "brazilian"},
        {"pt_PT", "portuguese"}, {"zh_TW", "tchinese"}, {"zh-Hant-TW", "schinese"}, {"zh_HK.UTF-8", "tchinese"},
        {"zh_CN", "schinese"}, {"en_US", "english"}, {"", "english"},       {"ko_KR", "koreana"},
        {"de_DE.UTF-8", "german"}, {"nb_NO", "english"}, {"no_NO", "norwegian"}, {"RU", "russian"},
    };
    for (const auto& [locale, expected] : cases)
        EXPECT_EQ(steamLanguageForLocale(QString::fromUtf8(locale)), QString::fromUtf8(expected)) << locale;
}

TEST(SteamLanguage, ReadsTheRegistryLanguage)
{
    // Only the exact key "language" counts, found at any depth: "Language" is ignored. Values are
    // lowercased, and a blank or empty value is passed over for a later key.
    EXPECT_EQ(readRegistryLanguage(QStringLiteral("\"steamglobal\" { \"language\"\t\t\"Russian\" }")), QStringLiteral("russian"));
    EXPECT_EQ(readRegistryLanguage(QStringLiteral("\"language\" \"  \"")), std::nullopt);
    EXPECT_EQ(readRegistryLanguage(QStringLiteral("\"Language\" \"german\"")), std::nullopt);
    EXPECT_EQ(readRegistryLanguage(QStringLiteral("\"language\" \"\" \"language\" \"french\"")), QStringLiteral("french"));
}

TEST_F(SteamInstallationReaderTest, SteamLanguageComesFromTheRegistryOnce)
{
    steam->writeFile(QStringLiteral("registry.vdf"), "\"Registry\" { \"steamglobal\" { \"language\" \"Russian\" } }");
    auto reader = makeReader();
    EXPECT_EQ(reader.resolveSteamLanguage(), QStringLiteral("russian"));
    steam->writeFile(QStringLiteral("registry.vdf"), "\"Registry\" { \"language\" \"german\" }");
    // resolveSteamLanguage keeps its first answer for the reader's lifetime, while
    // detectSteamLanguage rereads registry.vdf on each call.
    EXPECT_EQ(reader.resolveSteamLanguage(), QStringLiteral("russian"));
    EXPECT_EQ(reader.detectSteamLanguage(), QStringLiteral("german"));
}

TEST_F(SteamInstallationReaderTest, LibraryCacheFilesTakeOnlyPlainNames)
{
    steam->writeFile(QStringLiteral("appcache/librarycache/440/library_hero.jpg"), "jpg");
    // secret.txt sits one level above the app folder, so any name that escaped upward would find
    // it.
    steam->writeFile(QStringLiteral("appcache/librarycache/secret.txt"), "x");
    auto reader = makeReader();
    EXPECT_EQ(await(reader.findLibraryCacheFile(440, QStringLiteral("library_hero.jpg"))),
              steam->steamDir() + QStringLiteral("/appcache/librarycache/440/library_hero.jpg"));
    // Besides a plain name with no file, these are the rejected shapes: parent and current dir,
    // empty, a slash or backslash separator, and an embedded NUL.
    for (const QString& name : {QStringLiteral("library_600x900.jpg"), QStringLiteral("../secret.txt"),
                                QStringLiteral(".."), QStringLiteral("."), QString(), QStringLiteral("a/b"),
                                QStringLiteral("..\\secret.txt"), QStringLiteral("x") + QChar(0)}) {
        EXPECT_FALSE(await(reader.findLibraryCacheFile(440, name)).has_value()) << name.toStdString();
    }
}

TEST_F(SteamInstallationReaderTest, ReadsTheLocalSchemaInTheSteamLanguage)
{
    // The language is fixed to english so the schema text chosen does not depend on the machine's
    // locale.
    steam->writeFile(QStringLiteral("registry.vdf"), "\"language\" \"english\"");
    steam->writeSchema(440, {{"1", "0", "ACH_A", "First", QByteArray("Do it"), false, "a.jpg"},
                             {"1", "1", "ACH_B", "", std::nullopt, true, "b.jpg"}});
    auto reader = makeReader();
    const auto schema = reader.readLocalSchema(440);
    ASSERT_TRUE(schema.has_value());
    // A blank display name falls back to the API name, as ACH_B shows, while an absent description
    // stays nullopt.
    EXPECT_EQ(*schema, (QList<SchemaAchievement>{{"ACH_A", "First", QStringLiteral("Do it"), false, QStringLiteral("a.jpg")},
                                                 {"ACH_B", "ACH_B", std::nullopt, true, QStringLiteral("b.jpg")}}));
    // An app without a schema file is nullopt and, unlike a broken one, logs nothing.
    EXPECT_FALSE(reader.readLocalSchema(441).has_value());
    EXPECT_TRUE(warnings().isEmpty());

    // The file exists but its key at byte 1 is never terminated, so this time a warning names the
    // app.
    steam->writeFile(QStringLiteral("appcache/stats/UserGameStatsSchema_441.bin"), QByteArray("\x00" "441", 4));
    EXPECT_FALSE(reader.readLocalSchema(441).has_value());
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("[steam] local schema for 441 is not parseable (mid-write?): bvdf: unterminated key at byte 1")});
}

TEST_F(SteamInstallationReaderTest, LocalUnlockTimesJoinStatsAndSchemaOfTheChosenAccount)
{
    steam->writeLoginUsers({{"76561197960265829", true}}); // account 101
    steam->writeSchema(440, {{"1", "0", "ACH_A", "A", std::nullopt, false, "a"},
                             {"1", "1", "ACH_B", "B", std::nullopt, false, "b"},
                             {"2", "0", "ACH_A", "A again", std::nullopt, false, "a"}});
    // Stats pair with schema entries by their two leading strings: 1/0 and 2/0 both name ACH_A,
    // with times 1000 and 3000, and the result keeps 3000; 1/5 has no schema entry and is dropped.
    steam->writeUserStats(101, 440, {{"1", "0", 1000}, {"1", "5", 5000}, {"2", "0", 3000}});
    // Files for account 202 and for app 550 show that both account and app must match.
    steam->writeUserStats(202, 440, {{"1", "1", 2000}});
    steam->writeUserStats(101, 550, {{"1", "0", 1000}});
    auto reader = makeReader();

    const LocalSteamUser mostRecent{&reader, 101};
    EXPECT_EQ(mostRecent.readLocalUnlockTimes(440), (QHash<QString, qint64>{{QStringLiteral("ACH_A"), 3000}}));
    // 76561197960265930 minus the base 76561197960265728 is 202, so the chosen user reads the
    // other stats file.
    const LocalSteamUser chosen{&reader, toAccountId(reader.currentSteamId(QStringLiteral("76561197960265930")))};
    EXPECT_EQ(chosen.readLocalUnlockTimes(440), (QHash<QString, qint64>{{QStringLiteral("ACH_B"), 2000}}));
    EXPECT_TRUE(mostRecent.readLocalUnlockTimes(550).isEmpty()); // no schema file
    // No account, or an account without a stats file, gives an empty map and no warning.
    EXPECT_TRUE((LocalSteamUser{&reader, std::nullopt}).readLocalUnlockTimes(440).isEmpty());
    EXPECT_TRUE((LocalSteamUser{&reader, 303}).readLocalUnlockTimes(440).isEmpty());
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(SteamInstallationReaderTest, AGamesLocalReadInAWorkerMatchesTheSeparateReads)
{
    steam->writeFile(QStringLiteral("registry.vdf"), "\"language\" \"english\"");
    steam->writeSchema(440, {{"1", "0", "ACH_A", "A", std::nullopt, false, "a"},
                             {"1", "1", "ACH_B", "B", QByteArray("b"), true, "b"}});
    steam->writeUserStats(101, 440, {{"1", "1", 2000}});
    steam->writeSchema(550, {{"1", "0", "ACH_C", "C", std::nullopt, false, "c"}});
    // 660 gets an unparseable schema so schemaProblem can be checked against the rows.
    steam->writeFile(QStringLiteral("appcache/stats/UserGameStatsSchema_660.bin"), QByteArray("\x00" "660", 4));
    auto reader = makeReader();
    // Dereferenced without a check: the Steam folder exists here, so the stats dir is expected to
    // resolve.
    const QString statsDir = *reader.locateStatsDir();

    struct Row {
        std::optional<qint64> accountId;
        qint64 appId;
        bool parseable;
    };
    // Rows vary the account (101 has stats, 202 none, and no account at all), the app (550 has a
    // schema but no stats, 770 nothing) and parseability; each single read must equal
    // readLocalSchema and both the sync and async unlock-time reads.
    for (const Row& row : {Row{101, 440, true}, Row{202, 440, true}, Row{std::nullopt, 440, true}, Row{101, 550, true},
                           Row{101, 770, true}, Row{101, 660, false}}) {
        const LocalSteamUser user{&reader, row.accountId};
        const LocalGameAchievements read = LocalGameAchievements::read(statsDir, row.accountId, row.appId, QStringLiteral("english"));
        EXPECT_EQ(read.schema, reader.readLocalSchema(row.appId)) << row.appId;
        EXPECT_EQ(read.unlockTimes, user.readLocalUnlockTimes(row.appId)) << row.appId;
        EXPECT_EQ(await(user.loadLocalUnlockTimes(row.appId)), user.readLocalUnlockTimes(row.appId)) << row.appId;
        EXPECT_EQ(read.schemaProblem.isEmpty(), row.parseable) << row.appId;
    }
    EXPECT_EQ(LocalGameAchievements::read(statsDir, 101, 440, QStringLiteral("english")).unlockTimes,
              (QHash<QString, qint64>{{QStringLiteral("ACH_B"), 2000}}));
}

TEST_F(SteamInstallationReaderTest, AFileThatIsNoRegularFileReadsAsUnreadableWithoutWaiting)
{
    // A healthy home, then one file at a time turned into a named pipe that never gets a
    // writer: each reader answers what it answers for an unreadable file, at once.
    const QString steamDir = steam->steamDir();
    steam->writeFile(QStringLiteral("registry.vdf"), "\"language\" \"russian\"");
    steam->writeLoginUsers({{"76561197960265829", true}}); // account 101
    steam->writeLibraryFolders({steamDir});
    steam->writeAppManifest(steamDir, 440, "Team Fortress 2", "Team Fortress 2");
    steam->writeLocalConfig(101, {{440, 60}});
    steam->writeSchema(440, {{"1", "0", "ACH_A", "A", std::nullopt, false, "a"}});
    steam->writeUserStats(101, 440, {{"1", "0", 1000}});
    const QString statsDir = steam->statsDir();

    struct Row {
        QString file; // below the Steam folder
        std::function<void(SteamInstallationReader& reader)> expectUnreadable;
    };
    // Each row names the file to swap and what the readers touching it must then answer;
    // libraryfolders.vdf still yields 440 because the Steam folder's own library is scanned
    // anyway.
    const Row rows[] = {
        {QStringLiteral("config/loginusers.vdf"),
         [&](SteamInstallationReader& reader) {
             EXPECT_EQ(reader.readMostRecentSteamId(), std::nullopt);
             EXPECT_EQ(buildLocalSnapshot(steamDir, 0).steamId, std::nullopt);
             EXPECT_TRUE(await(reader.loadPlaytimes()).isEmpty());
         }},
        {QStringLiteral("registry.vdf"),
         [&](SteamInstallationReader& reader) {
             EXPECT_EQ(reader.detectSteamLanguage(), steamLanguageForLocale(QLocale::system().name()));
         }},
        {QStringLiteral("steamapps/libraryfolders.vdf"),
         [&](SteamInstallationReader& reader) { EXPECT_EQ(appIds(await(reader.loadInstalledGames())), QList<qint64>{440}); }},
        {QStringLiteral("steamapps/appmanifest_440.acf"),
         [&](SteamInstallationReader& reader) { EXPECT_TRUE(await(reader.loadInstalledGames()).isEmpty()); }},
        {QStringLiteral("userdata/101/config/localconfig.vdf"),
         [&](SteamInstallationReader& reader) { EXPECT_TRUE(await(reader.loadPlaytimes()).isEmpty()); }},
        {QStringLiteral("appcache/stats/UserGameStatsSchema_440.bin"),
         [&](SteamInstallationReader& reader) {
             EXPECT_EQ(reader.readLocalSchema(440), std::nullopt);
             EXPECT_TRUE((LocalSteamUser{&reader, 101}).readLocalUnlockTimes(440).isEmpty());
             EXPECT_TRUE(buildLocalSnapshot(steamDir, 0).schemaAchievementCounts.isEmpty());
         }},
        {QStringLiteral("appcache/stats/UserGameStats_101_440.bin"),
         [&](SteamInstallationReader& reader) {
             EXPECT_TRUE((LocalSteamUser{&reader, 101}).readLocalUnlockTimes(440).isEmpty());
             EXPECT_TRUE(LocalGameAchievements::read(statsDir, 101, 440, QStringLiteral("english")).unlockTimes.isEmpty());
             EXPECT_TRUE(buildLocalSnapshot(steamDir, 0).statsFiles.isEmpty());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.toStdString());
        const QString path = steamDir + QLatin1Char('/') + row.file;
        // The original bytes are kept so the file can be restored after the row, leaving the later
        // rows a healthy home.
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray kept = original.readAll();
        original.close();
        ASSERT_TRUE(QFile::remove(path));
        // A FIFO with no writer blocks an ordinary open for reading, so answering at all within
        // the watchdog's 10 seconds shows the pipe is not waited on.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        {
            // A fresh reader is built inside the watchdog's scope so no memo from an earlier row
            // can answer instead of the file.
            const test::Watchdog watchdog("reading a named pipe as " + row.file.toStdString(), std::chrono::seconds(10));
            auto reader = makeReader();
            row.expectUnreadable(reader);
        }
        ASSERT_TRUE(QFile::remove(path));
        steam->writeFile(row.file, kept);
    }
    // Non-regular files are treated like absent ones: no row adds a warning.
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(QLatin1Char('\n')).toStdString();
}
