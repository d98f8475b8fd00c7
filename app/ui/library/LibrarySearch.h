#pragma once

#include "app/core/model/LibraryFilter.h"
#include "app/core/model/OwnedGame.h"
#include "app/sync/progress/GameProgress.h"
#include "engine/state/AsyncValue.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kestrovin {

// True when the game's name holds the (already trimmed) query, case ignored.
bool matchesLibrarySearch(const OwnedGame& game, const QString& trimmedQuery);

// A progress that counts as complete: something unlocked, and all of it.
bool isCompleteProgress(const std::optional<GameProgress>& progress);

// Whether an app's cached progress (the value of its cachedProgressProvider) is
// complete. False while it loads, after an error and when nothing is cached.
bool isGameComplete(const AsyncValue<std::optional<GameProgress>>& cached);

// The games of `games` that match the trimmed query, in their order; all of them for
// an empty query.
QList<OwnedGame> searchLibrary(const QList<OwnedGame>& games, const QString& trimmedQuery);

// The searched games the filter keeps; `isComplete` is asked only when the filter is
// not `all`, so progress is looked at only then and only for these games.
QList<OwnedGame> filterLibrary(const QList<OwnedGame>& searched, LibraryFilter filter,
                               const std::function<bool(int appId)>& isComplete);

} // namespace kestrovin
