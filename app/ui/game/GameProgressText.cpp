/*
 * Turns counts of unlocked rows into the header's text and numbers.
 */
#include "app/ui/game/GameProgressText.h"

#include "app/ui/game/TriageGrouping.h"

namespace kestrovin {

QString unlockedCountText(int unlocked, int total)
{
    return QStringLiteral("%1 OF %2 UNLOCKED").arg(unlocked).arg(total);
}

double completionRatio(const GameAchievementsView& view)
{
    if (view.rows.isEmpty())
        return 0.0;
    return double(countUnlockedRows(view)) / double(view.rows.size());
}

int completionPercent(int unlocked, int total)
{
    if (total <= 0)
        return 0;
    // qint64 keeps 100 * unlocked from overflowing int. Integer division truncates, so 39 of 40
    // gives 3900 / 40 = 97.
    return int((qint64(100) * unlocked) / total);
}

QString percentText(int percent)
{
    return QString::number(percent) + QLatin1Char('%');
}

} // namespace kestrovin
