#include "app/content/AchievementHint.h"

#include "app/content/ContentJson.h"

namespace kestrovin {

using namespace contentjson;

std::optional<AchievementHint> achievementHintFromJson(const QJsonObject& achievement)
{
    AchievementHint hint;
    hint.shortHint = asText(member(achievement, QStringLiteral("shortHint"), QStringLiteral("short_hint")));
    hint.fullGuide = asText(member(achievement, QStringLiteral("fullGuide"), QStringLiteral("full_guide")));
    hint.spoilerLevel = parseSpoilerLevel(asText(member(achievement, QStringLiteral("spoilerLevel"), QStringLiteral("spoiler_level"))));
    const auto hasText = [](const std::optional<QString>& text) { return text && !text->isEmpty(); };
    if (!hasText(hint.shortHint) && !hasText(hint.fullGuide))
        return std::nullopt;
    return hint;
}

} // namespace kestrovin
