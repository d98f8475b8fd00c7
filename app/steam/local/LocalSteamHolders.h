#pragma once

#include "app/steam/local/LocalSteamSnapshot.h"
#include "app/steam/local/LocalSteamUser.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/ValueProvider.h"

namespace kestrovin {

// One scan of the installation, made when first needed and again only when rebuilt.
extern const AsyncProvider<LocalSteamSnapshot> localSteamSnapshotProvider;
// The account of steamIdProvider as seen on disk.
extern const ValueProvider<LocalSteamUser> localSteamUserProvider;

} // namespace kestrovin
