#include "app/sync/sources/CatalogAchievement.h"

namespace kestrovin {

namespace {

// The icon's file name: catalogs give either a bare name or a path or URL ending in it.
std::optional<QString> iconNameOf(const std::optional<QString>& icon)
{
    if (!icon || icon->isEmpty())
        return std::nullopt;
    return icon->mid(icon->lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

Achievement catalogAchievement(const SchemaAchievement& entry, bool unlocked, std::optional<qint64> unlockTime)
{
    Achievement achievement;
    achievement.apiName = entry.apiName;
    achievement.displayName = entry.displayName;
    achievement.description = entry.description;
    achievement.hidden = entry.hidden;
    achievement.unlocked = unlocked;
    achievement.unlockTime = unlockTime;
    achievement.iconName = iconNameOf(entry.icon);
    return achievement;
}

} // namespace kestrovin
