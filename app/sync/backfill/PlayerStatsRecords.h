#pragma once

#include "app/core/model/Achievement.h"
#include "app/steam/online/PlayerAchievement.h"

#include <QList>
#include <QSet>
#include <QString>

namespace kestrovin {

// Player stats as achievements to merge into a snapshot: the API name stands in for
// the title (a merge keeps the stored texts of known achievements), no description,
// not hidden, no icon.
QList<Achievement> achievementsFromPlayerStats(const QList<PlayerAchievement>& stats);
// The API names of the stats: the list the merge checks a completion against.
QSet<QString> apiNamesOf(const QList<PlayerAchievement>& stats);

} // namespace kestrovin
