/*
 * Maps each achievement tag to its wire name and its display value through one table indexed by
 * the tag's integer value.
 */
#include "app/content/AchievementTag.h"

#include <array>

namespace kestrovin {

namespace {

struct TagNames {
    const char* wire;
    const char* value;
};

// Row order must follow the enum's declaration order, because the row index is the tag's value.
constexpr std::array<TagNames, achievementTagCount> tagNames{{
    {"missable", "missable"},
    {"ng_plus", "ngPlus"},
    {"dlc", "dlc"},
    {"online", "online"},
    {"coop", "coop"},
    {"grind", "grind"},
    {"story_guaranteed", "storyGuaranteed"},
}};

const TagNames& namesOf(AchievementTag tag)
{
    // at() throws std::out_of_range for a value outside the table.
    return tagNames.at(static_cast<size_t>(tag));
}

} // namespace

QString tagWireName(AchievementTag tag)
{
    return QString::fromLatin1(namesOf(tag).wire);
}

std::optional<AchievementTag> tagByWireName(const QString& text)
{
    // A linear scan, where the index of the matching row is cast back to the tag.
    for (int index = 0; index < achievementTagCount; ++index) {
        if (text == QLatin1String(tagNames[static_cast<size_t>(index)].wire))
            return static_cast<AchievementTag>(index);
    }
    return std::nullopt;
}

QString toString(AchievementTag tag)
{
    return QStringLiteral("AchievementTag.") + QString::fromLatin1(namesOf(tag).value);
}

} // namespace kestrovin
