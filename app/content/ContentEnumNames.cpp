/*
 * Translates between the enumerations and the names the content documents use: tags through a
 * fixed table indexed by the enumeration's value, spoiler levels by case-insensitive matching with
 * none as the fallback.
 */
#include "app/content/ContentEnumNames.h"

#include <array>
#include <string_view>

namespace kestrovin {

namespace {

// In the enumeration's order.
constexpr std::array<std::string_view, 7> tagWireNames{
    "missable", "ng_plus", "dlc", "online", "coop", "grind", "story_guaranteed",
};
// Fails the build when the enumeration gains or loses a value and the table does not, so every
// tag's index has a name.
static_assert(tagWireNames.size() == EnumInfo<AchievementTag>::names.size());

QLatin1String wireNameAt(std::size_t index)
{
    return QLatin1String(tagWireNames[index].data(), qsizetype(tagWireNames[index].size()));
}

} // namespace

QString tagWireName(AchievementTag tag)
{
    return wireNameAt(static_cast<std::size_t>(tag));
}

std::optional<AchievementTag> tagByWireName(const QString& text)
{
    for (const AchievementTag tag : enumValues<AchievementTag>()) {
        if (text == wireNameAt(static_cast<std::size_t>(tag)))
            return tag;
    }
    return std::nullopt;
}

SpoilerLevel parseSpoilerLevel(const std::optional<QString>& text)
{
    if (!text)
        return SpoilerLevel::none;
    // Lowering once lets "Heavy", "HIGH" and "heavy" all land on heavy; an unknown word such as
    // "medium" falls to none.
    const QString lower = text->toLower();
    if (lower == QLatin1String("light"))
        return SpoilerLevel::light;
    if (lower == QLatin1String("heavy") || lower == QLatin1String("high"))
        return SpoilerLevel::heavy;
    return SpoilerLevel::none;
}

} // namespace kestrovin
