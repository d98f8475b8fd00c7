/*
 * Reads one entry of a player's achievements from JSON. It checks the entry's shape strictly and
 * turns "achieved" into a bool.
 */
#include "app/steam/online/PlayerAchievement.h"

#include "app/core/JsonFormatError.h"
#include "app/core/JsonRead.h"

#include <QJsonObject>

namespace kestrovin {

PlayerAchievement parsePlayerAchievement(const QJsonValue& entry)
{
    if (!entry.isObject())
        throw JsonFormatError(QStringLiteral("an achievement entry is not an object"));
    const QJsonObject object = entry.toObject();
    const QJsonValue achieved = object.value(QStringLiteral("achieved"));
    PlayerAchievement achievement;
    achievement.apiName = json::requiredString(object, QStringLiteral("apiname"));
    // Steam may send "achieved" as a number or as a boolean. The number 1 and true count as
    // achieved, while 0, 2, the string "1" and a missing value give false.
    achievement.achieved = achieved == QJsonValue(true) || (achieved.isDouble() && achieved.toDouble() == 1.0);
    // The time is read through the shared JSON helper, and a missing "unlocktime" leaves it empty.
    achievement.unlockTime = json::optionalInteger(object, QStringLiteral("unlocktime"));
    return achievement;
}

} // namespace kestrovin
