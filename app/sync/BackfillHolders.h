#pragma once

#include "app/sync/LocalAchievementSource.h"
#include "app/core/model/Achievement.h"
#include "engine/state/AsyncProvider.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

namespace kestrovin {

// The number of games the last backfill pass confirmed. Kept alive for the whole run
// by the unlock-toast overlay, so a pass runs at start and again whenever the account,
// the clients, the stats queue, the Community reader or the local data change.
extern const AsyncProvider<int> backfillProvider;

// The account's achievements of one game from Steam's files on disk, in the local
// catalog's order; none when there is no local catalog.
QCoro::Task<std::optional<QList<Achievement>>> readLocalAchievements(LocalAchievementSource source, int appId);

} // namespace kestrovin
