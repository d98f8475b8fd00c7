#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace kestrovin {

// One entry of Steam's GetPlayerAchievements answer.
struct PlayerAchievement {
    QString apiName;
    bool achieved = false;
    std::optional<qint64> unlockTime; // Unix seconds as Steam gives them

    friend bool operator==(const PlayerAchievement&, const PlayerAchievement&) = default;
};

// Reads one entry: "achieved" counts only as the number 1 or true; a fraction of
// "unlocktime" is dropped. Throws JsonFormatError for an entry that is not an object,
// an "apiname" that is not text, or an "unlocktime" that is not a number or is out of
// range.
PlayerAchievement parsePlayerAchievement(const QJsonValue& entry);

} // namespace kestrovin
