#include "app/content/AchievementContent.h"

#include "app/content/ContentFormatError.h"
#include "app/content/ContentJson.h"

#include <QJsonArray>

#include <array>

namespace kestrovin {

using namespace contentjson;

namespace {

// A flag member counts when it is true, or an object whose "value" is true.
bool flagSet(const QJsonObject& achievement, const QString& key)
{
    const auto value = member(achievement, key);
    if (isTrue(value))
        return true;
    return value && value->isObject() && isTrue(member(value->toObject(), QStringLiteral("value")));
}

// A flag object that says its value is not yet verified.
bool flagObjectUnverified(const QJsonObject& achievement, const QString& key)
{
    const auto value = member(achievement, key);
    return value && value->isObject() && isFalse(member(value->toObject(), QStringLiteral("verified")));
}

std::array<bool, achievementTagCount> collectTags(const QJsonObject& achievement)
{
    std::array<bool, achievementTagCount> found{};
    const auto add = [&found](std::optional<AchievementTag> tag) {
        if (tag)
            found[static_cast<size_t>(*tag)] = true;
    };

    if (const auto tags = member(achievement, QStringLiteral("tags"))) {
        if (tags->isArray()) {
            for (const QJsonValue& element : tags->toArray()) {
                if (const auto text = asText(std::optional<QJsonValue>(element)))
                    add(tagByWireName(*text));
            }
        } else if (tags->isObject()) {
            const QJsonObject marks = tags->toObject();
            for (auto it = marks.constBegin(); it != marks.constEnd(); ++it) {
                if (isTrue(it.value()))
                    add(tagByWireName(it.key()));
            }
        }
    }

    if (flagSet(achievement, QStringLiteral("missable")))
        add(AchievementTag::missable);
    // Both spellings of the flag only ever add the tag: "ngPlus": false does not
    // cancel "ng_plus": true, just as no flag cancels a tag named in "tags".
    if (flagSet(achievement, QStringLiteral("ngPlus")) || flagSet(achievement, QStringLiteral("ng_plus")))
        add(AchievementTag::ngPlus);
    if (flagSet(achievement, QStringLiteral("story_guaranteed")))
        add(AchievementTag::storyGuaranteed);
    return found;
}

QSet<AchievementTag> unverifiedOf(const QJsonObject& achievement, const QList<AchievementTag>& tags)
{
    QSet<AchievementTag> unverified;
    const bool wholeUnverified = isFalse(member(achievement, QStringLiteral("verified")));
    if (tags.contains(AchievementTag::missable)
        && (wholeUnverified || flagObjectUnverified(achievement, QStringLiteral("missable"))
            || isFalse(member(achievement, QStringLiteral("missable_verified"))))) {
        unverified.insert(AchievementTag::missable);
    }
    if (tags.contains(AchievementTag::ngPlus)
        && (wholeUnverified || flagObjectUnverified(achievement, QStringLiteral("ngPlus"))
            || isFalse(member(achievement, QStringLiteral("ng_plus_verified"))))) {
        unverified.insert(AchievementTag::ngPlus);
    }
    return unverified;
}

} // namespace

AchievementContent achievementContentFromJson(const QJsonObject& achievement)
{
    AchievementContent content;

    const auto found = collectTags(achievement);
    for (int index = 0; index < achievementTagCount; ++index) {
        if (found[static_cast<size_t>(index)])
            content.tags.append(static_cast<AchievementTag>(index));
    }
    content.unverifiedTags = unverifiedOf(achievement, content.tags);

    const auto apiName = member(achievement, QStringLiteral("apiName"));
    if (!apiName)
        throw ContentFormatError(QStringLiteral("an achievement has no \"apiName\""));
    content.apiName = toText(*apiName, QStringLiteral("apiName"));

    content.notes = asText(member(achievement, QStringLiteral("notes"), QStringLiteral("note")));
    content.hint = achievementHintFromJson(achievement);
    content.descriptionSelfExplanatory = isTrue(member(achievement, QStringLiteral("descriptionSelfExplanatory")));
    return content;
}

} // namespace kestrovin
