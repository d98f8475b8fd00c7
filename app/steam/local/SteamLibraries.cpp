/*
 * Finds the games installed across all Steam library folders. scanInstalledGames reads
 * libraryfolders.vdf through readLibraryFolders to learn the libraries. It lists each library's
 * steamapps folder for appmanifest_<digits>.acf files and turns each one, through readAppManifest,
 * into an InstalledGame. File system errors are caught per library and per manifest, so one bad
 * entry does not end the scan. Warnings go through warnOncePerSteamFile, keyed by a path, so that
 * repeated scans do not repeat them.
 */
#include "app/steam/local/SteamLibraries.h"

#include "app/steam/local/FileSystemError.h"
#include "app/steam/local/KeyValue.h"
#include "app/steam/local/SteamFileAccess.h"
#include "app/steam/local/SteamFileWarnings.h"
#include "app/steam/local/SteamInteger.h"
#include "app/steam/local/TextVdfParser.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>


namespace kestrovin {

namespace {

QStringList listManifests(const QString& steamApps)
{
    // The pattern is anchored only at its end and filter matches anywhere in the string, so any
    // leading path is accepted. A trailing suffix such as ".tmp" is not.
    static const QRegularExpression manifestName(QStringLiteral("appmanifest_\\d+\\.acf$"));
    return listSteamFolderFiles(steamApps).filter(manifestName);
}

void warnMissingLibrary(const QString& library)
{
    QString what;
    try {
        // The existence test can itself throw. Its reason then goes into the warning text, and the
        // scan goes on.
        what = steamFolderExists(library) ? QStringLiteral("has no steamapps folder") : QStringLiteral("does not exist");
    } catch (const FileSystemError& error) {
        what = QStringLiteral("cannot be looked at (") + error.reason() + QLatin1Char(')');
    }
    warnOncePerSteamFile(library, QStringLiteral("[steam] library folder %1 named in libraryfolders.vdf %2; skipped")
                                      .arg(library, what));
}

} // namespace

QStringList readLibraryFolders(const QString& text)
{
    QStringList paths;
    const auto root = tryParseTextVdf(QStringLiteral("libraryfolders.vdf"), text);
    // A parse failure, already logged by tryParseTextVdf, and a file without a "libraryfolders"
    // block both yield an empty list.
    const KeyValueMap* folders = root ? root->findMap(QStringLiteral("libraryfolders")) : nullptr;
    if (!folders)
        return paths;
    for (const auto& [key, folder] : *folders) {
        const KeyValueMap* folderMap = folder.asMap();
        // An entry whose value is text rather than a block is skipped, and so is a block without
        // "path".
        if (const auto path = folderMap ? folderMap->findText(QStringLiteral("path")) : std::nullopt)
            paths << *path;
    }
    return paths;
}

std::optional<InstalledGame> readAppManifest(const QString& text)
{
    const auto root = tryParseTextVdf(QStringLiteral("appmanifest"), text);
    const KeyValueMap* state = root ? root->findMap(QStringLiteral("AppState")) : nullptr;
    if (!state)
        return std::nullopt;
    const auto appId = state->findText(QStringLiteral("appid"));
    // An "appid" that is missing or not an integer drops the whole manifest.
    const auto id = appId ? parseSteamInteger(*appId) : std::nullopt;
    if (!id)
        return std::nullopt;
    InstalledGame game;
    game.appId = *id;
    if (const auto name = state->findText(QStringLiteral("name")))
        game.name = *name;
    if (const auto installDir = state->findText(QStringLiteral("installdir")))
        game.installDir = *installDir;
    if (const auto lastPlayed = state->findText(QStringLiteral("LastPlayed")))
        game.lastPlayed = parseSteamInteger(*lastPlayed);
    return game;
}

QList<InstalledGame> scanInstalledGames(const QString& steamDir, qint64 excludedAppId)
{
    // The Steam folder comes first, and the set drops a path that is listed twice. Matching is by
    // exact string, so one folder written in two ways counts as two libraries.
    QStringList libraries{steamDir};
    QSet<QString> listed{steamDir};
    try {
        for (const QString& path :
             readLibraryFolders(readSteamFileText(steamDir + QStringLiteral("/steamapps/libraryfolders.vdf")))) {
            if (!listed.contains(path)) {
                listed.insert(path);
                libraries << path;
            }
        }
    } catch (const FileSystemError&) {
        // Without the file only the Steam folder itself is a library.
    }

    QList<InstalledGame> games;
    for (const QString& library : libraries) {
        const QString steamApps = library + QStringLiteral("/steamapps");
        QStringList manifests;
        try {
            if (!steamFolderExists(steamApps)) {
                // A library that "libraryfolders.vdf" names (a removed drive, a deleted
                // folder) is worth a word; the Steam folder without one is simply empty.
                if (library != steamDir)
                    warnMissingLibrary(library);
                continue;
            }
            manifests = listManifests(steamApps);
        } catch (const FileSystemError& error) {
            // An unreadable library (say, a removable volume) must not hide the others.
            // Every scan meets it again (the running-game poll's once a minute): it is
            // said once a run.
            warnOncePerSteamFile(steamApps, QStringLiteral("[steam] library folders skipped, cannot be read: ") + library
                                                + QStringLiteral(" (") + error.reason() + QLatin1Char(')'));
            continue;
        }
        for (const QString& manifest : manifests) {
            std::optional<InstalledGame> game;
            try {
                // A manifest that cannot be read is skipped without a warning.
                game = readAppManifest(readSteamFileText(manifest));
            } catch (const FileSystemError&) {
                continue;
            }
            // This test runs before the exclusion by app id, so an unusable installdir is warned
            // about even for the excluded app.
            if (game && game->installDir && !isPlainFileName(*game->installDir)) {
                // The folder name joins "steamapps/common": text from a file must not
                // steer that path anywhere else.
                warnOncePerSteamFile(manifest, QStringLiteral("[steam] %1: installdir \"%2\" is not a plain folder name; "
                                                              "the game counts as not installed")
                                                   .arg(manifest, *game->installDir));
                continue;
            }
            // A manifest that failed to parse gives no game; its only trace is the parse warning
            // logged by tryParseTextVdf.
            if (game && game->appId != excludedAppId)
                games.append(std::move(*game));
        }
    }
    return games;
}

} // namespace kestrovin
