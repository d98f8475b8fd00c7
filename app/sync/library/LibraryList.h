#pragma once

#include "app/core/model/OwnedGame.h"
#include "app/steam/local/InstalledGame.h"
#include "app/sync/library/LibraryGamesLoad.h"
#include "app/sync/library/LibraryListService.h"
#include "app/sync/library/OwnedGamesFetch.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace kestrovin {

// The list to show: the stored owned list when there is one (no request is made), else
// a fresh one. When the fetch fails but installed games can be shown, they are shown
// and the failure is logged; with nothing to show the fetch's failure is thrown.
// Without a Steam id nothing is asked: the installed games are the list.
QCoro::Task<LibraryGamesLoad> loadLibraryGames(LibraryListService service);

// Fetches the owned list, keeps the games with stats, most played first (equal
// playtimes by app id, so an unchanged library gives an identical list), and stores
// it. An empty answer never replaces a non-empty stored list. A failed write is logged
// and answered as not written. Throws the fetch's failure.
QCoro::Task<OwnedGamesFetch> fetchOwnedGamesAndCache(LibraryListService service);

// The refresh behind a list shown from the cache: true when a different list was
// fetched and stored, so the shown one should be rebuilt from it. Never throws: every
// failure is logged and answers false.
QCoro::Task<bool> refreshLibraryInBackground(LibraryListService service, QList<OwnedGame> shown);

// `owned` followed by the installed games that are not in it and have a local
// achievement schema, most recently played first; those count as having stats and no
// playtime.
QList<OwnedGame> appendInstalledGames(const LibraryListService& service, const QList<OwnedGame>& owned);

// The name of the first installed game with this app id and a non-empty name, or "".
QString installedGameName(const QList<InstalledGame>& installedGames, int appId);

} // namespace kestrovin
