#pragma once

#include "app/core/model/OwnedGame.h"

#include <QList>

#include <optional>

namespace kestrovin {

// A library list to show, and the stored owned list it was made from when it came
// from the cache (none when the owned list was fetched now or could not be had).
struct LibraryGamesLoad {
    QList<OwnedGame> games;
    std::optional<QList<OwnedGame>> cachedOwned;
};

} // namespace kestrovin
