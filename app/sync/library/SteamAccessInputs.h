#pragma once

// The one place that turns the Steam access holders into a LibraryListService.

#include "app/steam/local/LocalSteamHolders.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/sync/library/LibraryListService.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/ValueProvider.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace kestrovin {

// The build of libraryListServiceProvider: the snapshot cache, the current account,
// its owned-games request on the Web API client, and the local snapshot (waited for).
QCoro::Task<LibraryListService> makeLibraryListService(Ref ref);

} // namespace kestrovin
