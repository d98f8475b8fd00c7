#pragma once

#include "app/core/OrderedJson.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrovin {

// One game of the account's library; field names are Steam's JSON keys.
struct OwnedGame {
    int appid = 0;
    QString name;
    qint64 playtime_forever = 0; // minutes
    bool has_community_visible_stats = false;

    // A given value replaces its field; an absent one keeps the old value.
    struct Changes {
        std::optional<int> appid = {};
        std::optional<QString> name = {};
        std::optional<qint64> playtime_forever = {};
        std::optional<bool> has_community_visible_stats = {};
    };
    OwnedGame copyWith(const Changes& changes) const;

    friend bool operator==(const OwnedGame&, const OwnedGame&) = default;
};

size_t qHash(const OwnedGame& game, size_t seed = 0);

// Throws JsonFormatError.
OwnedGame ownedGameFromJson(const QJsonObject& object);
OrderedJson ownedGameToJson(const OwnedGame& game);

} // namespace kestrovin
