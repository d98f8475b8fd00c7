/*
 * Formats a row's rarity as a one-decimal percent and its unlock day in local time.
 */
#include "app/ui/game/AchievementRowTexts.h"

#include <QDateTime>
#include <QLocale>

namespace kestrovin {

QString rarityText(double percent)
{
    return QString::number(percent, 'f', 1) + QLatin1Char('%');
}

QString unlockDateText(qint64 unlockTimeSeconds)
{
    // Seconds become milliseconds, and the fixed US English locale keeps the month names the same
    // on any system language.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(unlockTimeSeconds * 1000, Qt::LocalTime);
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(local, QStringLiteral("d MMM")).toUpper();
}

} // namespace kestrovin
