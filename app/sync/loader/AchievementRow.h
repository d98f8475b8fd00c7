#pragma once

#include "app/content/AchievementHint.h"
#include "app/core/model/AchievementTag.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace kestrovin {

// One achievement as the Playing-now page shows it: the account's state joined with
// the global percentage, the catalog description and the curated content.
struct AchievementRow {
    QString apiName;
    QString displayName;
    std::optional<QString> description;
    bool hidden = false;
    bool unlocked = false;
    std::optional<QString> iconName;
    std::optional<double> globalPercent;
    std::optional<qint64> unlockTime; // Unix seconds
    QList<AchievementTag> tags;
    // The tags whose curated value is not yet verified.
    QSet<AchievementTag> unverifiedTags;
    std::optional<AchievementHint> hint;
    bool descriptionSelfExplanatory = false;

    friend bool operator==(const AchievementRow&, const AchievementRow&) = default;
};

} // namespace kestrovin
