#pragma once

#include "app/core/CompactJsonWriter.h"
#include "app/core/OrderedJson.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrovin {

// One achievement of a game.
struct Achievement {
    QString apiName; // unique within a game
    QString displayName;
    std::optional<QString> description;
    bool hidden = false;
    bool unlocked = false;
    std::optional<qint64> unlockTime; // Unix seconds
    std::optional<QString> iconName;

    // A given value replaces its field; an absent one keeps the old value.
    struct Changes {
        std::optional<QString> apiName = {};
        std::optional<QString> displayName = {};
        std::optional<QString> description = {};
        std::optional<bool> hidden = {};
        std::optional<bool> unlocked = {};
        std::optional<qint64> unlockTime = {};
        std::optional<QString> iconName = {};
    };
    Achievement copyWith(const Changes& changes) const;

    friend bool operator==(const Achievement&, const Achievement&) = default;
};

size_t qHash(const Achievement& achievement, size_t seed = 0);

// Throws JsonFormatError.
Achievement achievementFromJson(const QJsonObject& object);
OrderedJson achievementToJson(const Achievement& achievement);
// The same object written straight into compact text.
void writeAchievementJson(CompactJsonWriter& out, const Achievement& achievement);

} // namespace kestrovin
