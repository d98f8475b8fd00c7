/*
 * Copies, hashes and converts one owned game, using Steam's JSON key names both when reading and
 * when writing.
 */
#include "app/core/model/OwnedGame.h"

#include "app/core/JsonRead.h"

namespace kestrovin {

OwnedGame OwnedGame::copyWith(const Changes& changes) const
{
    // The braced values follow the struct's field order: appid, name, playtime_forever,
    // has_community_visible_stats.
    return {changes.appid.value_or(appid), changes.name.value_or(name),
            changes.playtime_forever.value_or(playtime_forever),
            changes.has_community_visible_stats.value_or(has_community_visible_stats)};
}

size_t qHash(const OwnedGame& game, size_t seed)
{
    return qHashMulti(seed, game.appid, game.name, game.playtime_forever, game.has_community_visible_stats);
}

OwnedGame ownedGameFromJson(const QJsonObject& object)
{
    // Only appid is required: a missing name reads as empty, playtime as 0 and the stats flag as
    // false, so {"appid":10} gives {10, "", 0, false}.
    return {json::requiredIntegerOf<int>(object, QStringLiteral("appid")),
            json::optionalString(object, QStringLiteral("name")).value_or(QString()),
            json::optionalIntegerOf<qint64>(object, QStringLiteral("playtime_forever")).value_or(0),
            json::optionalBool(object, QStringLiteral("has_community_visible_stats")).value_or(false)};
}

OrderedJson ownedGameToJson(const OwnedGame& game)
{
    return OrderedJson::object()
        .insert(QStringLiteral("appid"), game.appid)
        .insert(QStringLiteral("name"), game.name)
        .insert(QStringLiteral("playtime_forever"), game.playtime_forever)
        .insert(QStringLiteral("has_community_visible_stats"), game.has_community_visible_stats);
}

} // namespace kestrovin
