#pragma once

// The Steam access holders the library lists read, and the one place that turns them
// into a LibraryListService.
//
// TO CONNECT: Steam access is not part of this build yet. Until it is, this header
// declares its holders under their own names and types, and SteamAccessInputs.cpp
// defines stand-ins for them. Connecting means: replace the two declarations below
// with the includes "app/steam/local/SteamInstallationHolders.h" (steamIdProvider) and
// "app/steam/local/LocalSteamHolders.h" (localSteamSnapshotProvider), delete the
// stand-ins, and fill `fetchOwned` in makeLibraryListService.

#include "app/steam/local/LocalSteamSnapshot.h"
#include "app/sync/LibraryListService.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/ValueProvider.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace kestrovin {

// SteamID64 of the current account, "" when none.
extern const ValueProvider<QString> steamIdProvider;
// One scan of the local Steam installation.
extern const AsyncProvider<LocalSteamSnapshot> localSteamSnapshotProvider;

// The build of libraryListServiceProvider: the snapshot cache, the current account,
// its owned-games request on the Web API client, and the local snapshot (waited for).
QCoro::Task<LibraryListService> makeLibraryListService(Ref ref);

} // namespace kestrovin
