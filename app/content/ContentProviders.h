#pragma once

#include "app/content/ContentIndex.h"
#include "app/content/ContentIndexEntry.h"
#include "app/content/ContentSource.h"
#include "app/content/GameContent.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/ValueProvider.h"

#include <QMap>

#include <memory>
#include <optional>

namespace kestrovin {

// The ContentSource of the service registry; a NoContentSource when none is registered.
extern const ValueProvider<std::shared_ptr<ContentSource>> contentSourceProvider;

// The coverage index of the watched source; kept until invalidated.
extern const AsyncProvider<std::optional<ContentIndex>> contentIndexProvider;

// App id → entry of the current index (a later entry of one app id wins); empty while
// the index loads, after it failed, or when there is none.
extern const ValueProvider<QMap<int, ContentIndexEntry>> contentIndexEntriesProvider;

// Per app id: none while the index loads, after it failed, or when there is none;
// else whether the game's entry has hints (false for a game not listed).
extern const ValueFamily<std::optional<bool>> gameHasHintsProvider;

// Per app id: the game's curated content; kept until invalidated.
extern const AsyncFamily<std::optional<GameContent>> gameContentProvider;

} // namespace kestrovin
