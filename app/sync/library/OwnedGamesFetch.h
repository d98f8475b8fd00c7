#pragma once

#include "app/core/model/OwnedGame.h"

#include <QList>

namespace kestrovin {

// A freshly fetched owned list (only games with stats, most played first) and whether
// it is now the stored one.
struct OwnedGamesFetch {
    QList<OwnedGame> games;
    bool written = false;
};

} // namespace kestrovin
