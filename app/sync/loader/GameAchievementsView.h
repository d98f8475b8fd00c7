#pragma once

#include "app/sync/loader/AchievementRow.h"

#include <QList>
#include <QString>

namespace kestrovin {

// Everything the Playing-now page shows of one game's achievements.
struct GameAchievementsView {
    // In the order of the achievement list the rows were built from.
    QList<AchievementRow> rows;
    int appId = 0;
    QString gameName;
    // The list came from Steam's files on disk; false for a live list and for one
    // taken from the snapshot cache.
    bool fromDisk = false;

    friend bool operator==(const GameAchievementsView&, const GameAchievementsView&) = default;
};

} // namespace kestrovin
