#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrovin {

// One entry of Steam's GetGameAchievements answer.
struct GameAchievementInfo {
    QString internalName;
    std::optional<QString> localizedName;
    std::optional<QString> localizedDescription;
    bool hidden = false;
    std::optional<QString> icon; // the icon's file name

    bool operator==(const GameAchievementInfo&) const = default;
};

// Reads one entry; throws JsonFormatError when "internal_name" is missing or a value has
// another type than expected, which fails the whole catalog read.
GameAchievementInfo parseGameAchievementInfo(const QJsonObject& entry);

} // namespace kestrovin
