#pragma once

#include "app/sync/check/LibraryCheckController.h"
#include "app/sync/check/LibraryScan.h"
#include "app/sync/cache/SnapshotCache.h"
#include "engine/state/NotifierProvider.h"
#include "engine/state/Ref.h"
#include "engine/state/ValueProvider.h"

#include <QSet>

#include <functional>
#include <memory>

namespace kestrovin {

// Makes the scan of one run from the current cache, Steam clients, account and
// running game; the Community reader is read when the scan is made.
using LibraryScanFactory = std::function<std::shared_ptr<LibraryScan>(LibraryScan::NameOf nameOf)>;
extern const ValueProvider<LibraryScanFactory> libraryScanFactoryProvider;

// The library check's state, and its controller for starting and stopping it.
extern const NotifierProvider<LibraryCheckController> libraryCheckProvider;

// What the end of a run does for each game whose snapshot it wrote: refresh that
// game's cached progress. The per-game progress holders are wired in here.
using ChangedGameRefresh = std::function<void(const Ref& ref, int appId)>;
extern const ValueProvider<ChangedGameRefresh> changedGameRefreshProvider;

// After a run: the written games' progress, then the platinum list when a completion
// appeared or disappeared.
void refreshAfterScan(const Ref& ref, const SnapshotCache& cache, const QSet<int>& changedAppIds);

} // namespace kestrovin
