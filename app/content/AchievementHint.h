#pragma once

#include "app/core/model/SpoilerLevel.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrovin {

// The hint of one achievement. One of the two texts may be empty, never both.
struct AchievementHint {
    std::optional<QString> shortHint;
    std::optional<QString> fullGuide;
    SpoilerLevel spoilerLevel = SpoilerLevel::none;

    friend bool operator==(const AchievementHint&, const AchievementHint&) = default;
};

// Reads the hint members of an achievement object; none when neither text has
// anything in it. Never throws: any value is taken as its text.
std::optional<AchievementHint> achievementHintFromJson(const QJsonObject& achievement);

} // namespace kestrovin
