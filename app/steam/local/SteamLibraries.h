#pragma once

#include "app/steam/local/InstalledGame.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrovin {

// The "path" of every library object of "libraryfolders.vdf", in file order. The older
// layout's plain-text values give nothing.
QStringList readLibraryFolders(const QString& text);

// An app manifest's "AppState"; none without an integer "appid".
std::optional<InstalledGame> readAppManifest(const QString& text);

// Every app manifest of every library folder (the Steam folder first, then those of
// "libraryfolders.vdf"), in library order; a game in two libraries is listed twice.
// A library that cannot be tested or listed is skipped with one warning for the scan;
// a named library without a "steamapps" folder, and a manifest whose "installdir" is
// not a plain folder name (that game counts as not installed), each with a warning
// once per run.
// Runs in a background worker: touches nothing shared.
QList<InstalledGame> scanInstalledGames(const QString& steamDir, qint64 excludedAppId);

} // namespace kestrovin
