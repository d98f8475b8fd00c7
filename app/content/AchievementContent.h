#pragma once

#include "app/content/AchievementHint.h"
#include "app/core/model/AchievementTag.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace kestrovin {

// The curated content of one achievement.
struct AchievementContent {
    QString apiName;
    // No duplicates, in tag order.
    QList<AchievementTag> tags;
    // Only missable and ngPlus can be unverified, and only when they are among the tags.
    QSet<AchievementTag> unverifiedTags;
    std::optional<QString> notes;
    std::optional<AchievementHint> hint;
    bool descriptionSelfExplanatory = false;

    friend bool operator==(const AchievementContent&, const AchievementContent&) = default;
};

// Throws JsonFormatError when "apiName" is missing or not text.
AchievementContent achievementContentFromJson(const QJsonObject& achievement);

} // namespace kestrovin
