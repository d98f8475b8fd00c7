/*
 * Builds an achievement's hint from either spelling of its members, dropping it when it has no
 * text to show.
 */
#include "app/content/AchievementHint.h"

#include "app/content/ContentEnumNames.h"
#include "app/core/JsonRead.h"

namespace kestrovin {

std::optional<AchievementHint> achievementHintFromJson(const QJsonObject& a)
{
    using json::optionalText;
    using json::presentKey;
    AchievementHint hint;
    hint.shortHint = optionalText(a, presentKey(a, QStringLiteral("shortHint"), QStringLiteral("short_hint")));
    hint.fullGuide = optionalText(a, presentKey(a, QStringLiteral("fullGuide"), QStringLiteral("full_guide")));
    hint.spoilerLevel = parseSpoilerLevel(optionalText(a, presentKey(a, QStringLiteral("spoilerLevel"), QStringLiteral("spoiler_level"))));
    const auto hasText = [](const std::optional<QString>& text) { return text && !text->isEmpty(); };
    // A spoiler level alone does not keep the hint, and empty strings count as no text.
    if (!hasText(hint.shortHint) && !hasText(hint.fullGuide))
        return std::nullopt;
    return hint;
}

} // namespace kestrovin
