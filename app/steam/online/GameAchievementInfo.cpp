/*
 * Turns one JSON entry of the game achievement list into a GameAchievementInfo; only internal_name
 * is required.
 */
#include "app/steam/online/GameAchievementInfo.h"

#include "app/core/JsonRead.h"

namespace kestrovin {

GameAchievementInfo parseGameAchievementInfo(const QJsonObject& entry)
{
    GameAchievementInfo info;
    // A missing or non-text internal_name throws here, which fails the catalog read.
    info.internalName = json::requiredString(entry, QStringLiteral("internal_name"));
    info.localizedName = json::optionalString(entry, QStringLiteral("localized_name"));
    info.localizedDescription = json::optionalString(entry, QStringLiteral("localized_desc"));
    // A missing "hidden" flag counts as not hidden.
    info.hidden = json::optionalBool(entry, QStringLiteral("hidden")).value_or(false);
    info.icon = json::optionalString(entry, QStringLiteral("icon"));
    return info;
}

} // namespace kestrovin
