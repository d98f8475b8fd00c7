#pragma once

#include "app/sync/progress/GameProgress.h"

#include <QString>

#include <optional>

namespace kestrovin {

// The texts and measures a game card shows for its progress.

// The completion percent, in whole numbers rounded down (29 of 50 is 58), so 100 only
// when everything is unlocked; none without a progress or with nothing to unlock.
std::optional<int> completionPercent(const std::optional<GameProgress>& progress);
// "58%".
QString completionPercentText(int percent);
// The bar's fill, 0 to 1; 0 without a progress or with nothing to unlock.
qreal progressBarRatio(const std::optional<GameProgress>& progress);
// "12/40", "≈12/40" for an approximate count; none without a progress or a total.
std::optional<QString> progressCountText(const std::optional<GameProgress>& progress);

inline const QString approximateCountTooltip =
    QStringLiteral("Approximate count from Steam — open the game for the exact number");
inline const QString allUnlockedTooltip = QStringLiteral("All achievements unlocked");
inline const QString hintsAvailableTooltip = QStringLiteral("Achievement hints available");
inline const QString tagsAvailableTooltip = QStringLiteral("Achievement tags available");

} // namespace kestrovin
