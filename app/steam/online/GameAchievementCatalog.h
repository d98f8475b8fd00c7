#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace kestrovin {

// A game's achievement catalog as the set of API names with their descriptions.
struct GameAchievementCatalog {
    QSet<QString> names;
    // API name to trimmed description; only non-empty descriptions are present.
    QHash<QString, QString> descriptions;

    bool operator==(const GameAchievementCatalog&) const = default;
};

} // namespace kestrovin
