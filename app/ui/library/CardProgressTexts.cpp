/*
 * These turn optional progress into percent, bar ratio and count texts, each with no value, or 0,
 * when there is no progress or no total.
 */
#include "app/ui/library/CardProgressTexts.h"

#include <algorithm>

namespace kestrovin {

std::optional<int> completionPercent(const std::optional<GameProgress>& progress)
{
    // With 1 of 3 unlocked, the percent is 100 / 3 = 33, rounded down.
    if (!progress || progress->total < 1)
        return std::nullopt;
    // In integers: a double product can land just under a whole number and lose one.
    return int(100 * qint64(progress->unlocked) / progress->total);
}

QString completionPercentText(int percent)
{
    return QString::number(percent) + QLatin1Char('%');
}

qreal progressBarRatio(const std::optional<GameProgress>& progress)
{
    if (!progress || progress->total < 1)
        return 0;
    // Held to 0..1, so a count above the total still fills the bar only once.
    return std::clamp(qreal(progress->unlocked) / progress->total, 0.0, 1.0);
}

std::optional<QString> progressCountText(const std::optional<GameProgress>& progress)
{
    if (!progress || progress->total == 0)
        return std::nullopt;
    const QString count = QStringLiteral("%1/%2").arg(progress->unlocked).arg(progress->total);
    // An approximate count reads as "≈" before the count, as in ≈12/40.
    return progress->approximate ? QStringLiteral("≈") + count : count;
}

} // namespace kestrovin
