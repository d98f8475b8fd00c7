#pragma once

#include "app/core/model/OwnedGame.h"

#include <QList>

#include <optional>

namespace kestrovin {

// A library list to show, and the stored owned list it was made from when it came
// from the cache (none when the owned list was fetched now or could not be had).
// `ownedMissing`: the owned list was asked for and could not be had, so the list
// holds the installed games only.
struct LibraryGamesLoad {
    QList<OwnedGame> games;
    std::optional<QList<OwnedGame>> cachedOwned;
    bool ownedMissing = false;
};

} // namespace kestrovin
