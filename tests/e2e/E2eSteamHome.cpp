/*
 * Builds a set of synthetic games from their index alone and writes a Steam folder layout for them
 * with SteamFolderBuilder: login users, two library folders, app manifests, achievement schemas,
 * user stats, some library-cache heroes and a local config with playtimes. The list is fixed in
 * the constructor, write lays the files down, and unlockNext then changes one game's unlock count
 * and rewrites only that game's stats. E2eServers reads the same games through find to shape its
 * answers.
 */
#include "tests/e2e/E2eSteamHome.h"

#include "tests/support/SteamFolderBuilder.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <stdexcept>

namespace kestrovin::test {

namespace {

// App ids run 410000, 410010, 410020 and so on, ten apart.
constexpr qint64 firstAppId = 410000;
// Unlock times start here, well in the past, one hour apart.
constexpr qint64 firstUnlock = 1700000000;

QByteArray statId(int index)
{
    // Thirty-two achievements share one stat: index 33 gives stat 2 and bit 1. With at most eight
    // achievements per game here, only stat 1 is used.
    return QByteArray::number(1 + index / 32);
}

QByteArray bit(int index)
{
    return QByteArray::number(index % 32);
}

} // namespace

E2eSteamHome::E2eSteamHome(QString home, int gameCount, const QString& namePrefix)
    : m_home(std::move(home))
{
    for (int i = 0; i < gameCount; ++i) {
        E2eGame game;
        game.appId = firstAppId + i * 10;
        // The number is padded to two digits, as in "Prefix 01".
        game.name = QStringLiteral("%1 %2").arg(namePrefix).arg(i + 1, 2, 10, QLatin1Char('0'));
        // Even games go in the main Steam folder and odd games in the second library that write
        // registers.
        const QString library = i % 2 == 0 ? m_home + QStringLiteral("/Library/Application Support/Steam")
                                           : m_home + QStringLiteral("/Games/SteamLibrary");
        game.installDir = library + QStringLiteral("/steamapps/common/") + game.name;
        game.iconName = QStringLiteral("icon%1").arg(game.appId);
        // Achievement counts cycle from 4 to 8.
        game.achievements = 4 + i % 5;
        // The first game is complete; the others stop part way, one has none unlocked.
        game.unlocked = i == 0 ? game.achievements : (i == 1 ? 0 : 1 + i % (game.achievements - 1));
        game.lastUnlock = firstUnlock + i * 3600;
        // These are different cycles of the index: a cache cover on every third game, no store
        // capsule when i % 5 is 4, no header when i % 10 is 9, and content on every fourth game.
        game.hasLibraryCover = i % 3 == 0;
        // Some games have no capsule in the store: their cards fall back.
        game.hasStoreCover = i % 5 != 4;
        game.hasStoreHeader = i % 10 != 9;
        game.hasContent = i % 4 == 0;
        m_games.append(game);
    }
}

// A linear search that returns null for an unknown id, which the server handlers turn into a 400
// answer.
const E2eGame* E2eSteamHome::find(qint64 appId) const
{
    for (const E2eGame& game : m_games) {
        if (game.appId == appId)
            return &game;
    }
    return nullptr;
}

void E2eSteamHome::write()
{
    SteamFolderBuilder steam(m_home);
    steam.makeSteamDir();
    steam.writeLoginUsers({{QByteArray::number(steamId), true}});
    const QString second = m_home + QStringLiteral("/Games/SteamLibrary");
    QDir().mkpath(second + QStringLiteral("/steamapps"));
    steam.writeLibraryFolders({steam.steamDir(), second});

    std::vector<std::pair<qint64, qint64>> playtimes;
    for (int i = 0; i < m_games.size(); ++i) {
        const E2eGame& game = m_games[i];
        // The library root is the part of the install path before "/steamapps/".
        const QString library = game.installDir.section(QStringLiteral("/steamapps/"), 0, 0);
        QDir().mkpath(game.installDir);
        steam.writeAppManifest(library, game.appId, game.name.toUtf8(),
                               game.installDir.section(QLatin1Char('/'), -1).toUtf8(), firstUnlock + i * 3600);
        playtimes.emplace_back(game.appId, 30 + i * 17);

        std::vector<SteamFolderBuilder::SchemaEntry> schema;
        for (int a = 0; a < game.achievements; ++a) {
            // Each entry pairs the stat and bit with the same "ACH_n" name the Web API uses; the
            // last entry is hidden, and its icon name matches the CDN route.
            schema.push_back({statId(a), bit(a), QByteArrayLiteral("ACH_%1").replace("%1", QByteArray::number(a)),
                              game.name.toUtf8() + " Deed " + QByteArray::number(a + 1),
                              QByteArray("Finish deed ") + QByteArray::number(a + 1), a == game.achievements - 1,
                              game.iconName.toUtf8() + '_' + QByteArray::number(a) + ".jpg"});
        }
        steam.writeSchema(game.appId, schema);
        writeStats(game, game.unlocked, game.lastUnlock);

        if (game.hasLibraryCover) {
            // Steam's own copy of the wide hero, used when the store names none.
            QImage cover(192, 62, QImage::Format_RGB32);
            // The colour is taken from the game's index, not from the store tint.
            cover.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
            const QString path = steam.steamDir()
                + QStringLiteral("/appcache/librarycache/%1/library_hero.jpg").arg(game.appId);
            QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
            if (!cover.save(path, "JPG"))
                throw std::runtime_error("cannot write a library-cache cover");
        }
    }
    steam.writeLocalConfig(accountId, playtimes);
}

void E2eSteamHome::unlockNext(qint64 appId, qint64 time)
{
    for (E2eGame& game : m_games) {
        if (game.appId != appId)
            continue;
        // A fully unlocked game throws, and an id not in the list falls through the loop to the
        // "no such game" throw.
        if (game.unlocked >= game.achievements)
            throw std::logic_error("the game has nothing left to unlock");
        ++game.unlocked;
        game.lastUnlock = time;
        // Rewrites the game's whole stats file with the new count.
        writeStats(game, game.unlocked, time);
        return;
    }
    throw std::logic_error("no such game");
}

void E2eSteamHome::writeStats(const E2eGame& game, int unlocked, qint64 time) const
{
    SteamFolderBuilder steam(m_home);
    std::vector<SteamFolderBuilder::UnlockEntry> unlocks;
    for (int a = 0; a < unlocked; ++a)
        unlocks.push_back({statId(a), bit(a), time - (unlocked - 1 - a) * 60});
    steam.writeUserStats(accountId, game.appId, unlocks);
}

} // namespace kestrovin::test
