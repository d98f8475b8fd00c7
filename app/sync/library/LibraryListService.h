#pragma once

#include "app/core/model/OwnedGame.h"
#include "app/steam/local/LocalSteamSnapshot.h"
#include "app/sync/cache/SnapshotCache.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace kestrovin {

// What the library list is made from: where the owned list is kept, how it is fetched
// and what is installed. A value: each build of the list works on its own copy.
struct LibraryListService {
    std::shared_ptr<SnapshotCache> cache;
    // The account's owned games from the Web API. Fails with HttpFailure when the
    // request does not get through, or with any other error.
    std::function<QCoro::Task<QList<OwnedGame>>()> fetchOwned;
    LocalSteamSnapshot localSnapshot;
    // The account the owned list belongs to (SteamID64, empty when unknown): a stored
    // list of another account is not shown.
    QString steamId;
};

} // namespace kestrovin
