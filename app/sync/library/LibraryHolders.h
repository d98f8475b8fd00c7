#pragma once

#include "app/core/model/OwnedGame.h"
#include "app/sync/library/LibraryListService.h"
#include "app/sync/cache/SnapshotCache.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/ValueProvider.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace kestrovin {

class OwnedGamesRetry;

// The inputs of the library list; rebuilt with a new account, local snapshot, cache or
// Web API client.
extern const AsyncProvider<LibraryListService> libraryListServiceProvider;

// The account's games with stats, most played first, then the installed games with a
// local schema that it does not own. Shown from the stored list at once when there is
// one; a background fetch then rebuilds it once when the library changed. Shown or
// failed without the owned games (nothing stored, the fetch failed), it asks for them
// again through ownedGamesRetryProvider and is made again when they come.
extern const AsyncProvider<QList<OwnedGame>> libraryGamesProvider;

// The library list's asks for owned games it had to do without; the top bar's
// refresh tells it to ask at once.
extern const ValueProvider<std::shared_ptr<OwnedGamesRetry>> ownedGamesRetryProvider;

// The display name of one game: the installed game's, else the library's, else "".
extern const ValueFamily<QString> gameNameProvider;

// App id to name of every cached game verified complete for the current account.
// Holders that write snapshots refresh it through refreshPlatinumsAfterCompletionChange.
extern const AsyncProvider<QMap<int, QString>> verifiedPlatinumsProvider;

// Those games in showcase order: library order first, then the rest by name.
extern const AsyncProvider<QList<OwnedGame>> platinumGamesProvider;

// For holders that write snapshots: when a write since the last scan added or removed
// a completion, the platinum list is scanned again (only when it exists).
void refreshPlatinumsAfterCompletionChange(const Ref& ref, const SnapshotCache& cache);

} // namespace kestrovin
