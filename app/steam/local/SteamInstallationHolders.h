#pragma once

#include "app/core/model/SteamIdSource.h"
#include "app/steam/local/LibraryCacheFileFamily.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/ValueProvider.h"

#include <QString>

#include <memory>
#include <optional>

namespace kestrovin {

class SteamInstallationReader;

// The registered SteamInstallationReader.
extern const ValueProvider<std::shared_ptr<SteamInstallationReader>> steamInstallationProvider;

// STEAM_ID when given, else the account "loginusers.vdf" marks most recent, else the
// empty text. Computed once per build: a later change of "loginusers.vdf" is not seen.
extern const ValueProvider<QString> steamIdProvider;
extern const ValueProvider<SteamIdSource> steamIdSourceProvider;

// Files Steam cached for a game's library page; none when anything fails.
extern const LibraryCacheFileFamily libraryCacheFileProvider;
extern const AsyncFamily<std::optional<QString>> libraryCoverFileProvider;
extern const AsyncFamily<std::optional<QString>> libraryHeroFileProvider;

} // namespace kestrovin
