/*
 * Reads one achievement object into an AchievementContent. Tags come from a "tags" member, given
 * as an array of wire names or an object of name-to-true marks, and from standalone flag members.
 * They are gathered into a presence array indexed by the tag's integer value and then emitted in
 * enum order. The unverified set is worked out from that tag list, so it is only built after the
 * tags. The remaining members are read last, and "apiName" is the one that can throw.
 */
#include "app/content/AchievementContent.h"

#include "app/content/ContentEnumNames.h"
#include "app/core/JsonRead.h"

#include <QJsonArray>

#include <array>

namespace kestrovin {

using json::isExactlyFalse;
using json::isExactlyTrue;
using json::optionalValue;

namespace {

// One slot per tag name, so a tag's integer value indexes it directly.
constexpr std::size_t tagCount = EnumInfo<AchievementTag>::names.size();

// A flag member counts when it is true, or an object whose "value" is true.
bool flagSet(const QJsonObject& achievement, const QString& key)
{
    const auto value = optionalValue(achievement, key);
    if (isExactlyTrue(value))
        return true;
    // For example, "missable": {"value": true} counts, while {"value": false} or an object without
    // "value" does not.
    return value && value->isObject() && isExactlyTrue(optionalValue(value->toObject(), QStringLiteral("value")));
}

// A flag object that says its value is not yet verified.
bool flagObjectUnverified(const QJsonObject& achievement, const QString& key)
{
    const auto value = optionalValue(achievement, key);
    // Only the object form can carry "verified"; a plain true flag never reads as unverified here.
    return value && value->isObject() && isExactlyFalse(optionalValue(value->toObject(), QStringLiteral("verified")));
}

std::array<bool, tagCount> collectTags(const QJsonObject& achievement)
{
    // Value-initialised, so every tag starts absent.
    std::array<bool, tagCount> found{};
    const auto add = [&found](std::optional<AchievementTag> tag) {
        if (tag)
            found[static_cast<size_t>(*tag)] = true;
    };

    if (const auto tags = optionalValue(achievement, QStringLiteral("tags"))) {
        if (tags->isArray()) {
            // Elements that are not text are skipped, and unknown names give no tag, which add
            // ignores.
            for (const QJsonValue& element : tags->toArray()) {
                if (const auto text = json::textOf(element))
                    add(tagByWireName(*text));
            }
        } else if (tags->isObject()) {
            const QJsonObject marks = tags->toObject();
            for (auto it = marks.constBegin(); it != marks.constEnd(); ++it) {
                // In the object form only keys whose value is exactly true are tags, so {"dlc":
                // false} adds nothing.
                if (isExactlyTrue(it.value()))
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
    // A top-level "verified": false marks whichever of missable and ngPlus are present.
    const bool wholeUnverified = isExactlyFalse(optionalValue(achievement, QStringLiteral("verified")));
    // The tag list is checked first, so an unverified marker on an absent tag is ignored.
    if (tags.contains(AchievementTag::missable)
        && (wholeUnverified || flagObjectUnverified(achievement, QStringLiteral("missable"))
            || isExactlyFalse(optionalValue(achievement, QStringLiteral("missable_verified"))))) {
        unverified.insert(AchievementTag::missable);
    }
    if (tags.contains(AchievementTag::ngPlus)
        && (wholeUnverified || flagObjectUnverified(achievement, QStringLiteral("ngPlus"))
            || isExactlyFalse(optionalValue(achievement, QStringLiteral("ng_plus_verified"))))) {
        unverified.insert(AchievementTag::ngPlus);
    }
    return unverified;
}

} // namespace

AchievementContent achievementContentFromJson(const QJsonObject& achievement)
{
    AchievementContent content;

    const auto found = collectTags(achievement);
    // Walking the enum values in order fixes both order and uniqueness: tags ["grind", "missable",
    // "grind"] give [missable, grind].
    for (const AchievementTag tag : enumValues<AchievementTag>()) {
        if (found[static_cast<size_t>(tag)])
            content.tags.append(tag);
    }
    content.unverifiedTags = unverifiedOf(achievement, content.tags);

    content.apiName = json::requiredString(achievement, QStringLiteral("apiName"));
    content.notes = json::optionalText(achievement, json::presentKey(achievement, QStringLiteral("notes"), QStringLiteral("note")));
    content.hint = achievementHintFromJson(achievement);
    // Anything but exactly true, absence included, leaves it false.
    content.descriptionSelfExplanatory = isExactlyTrue(optionalValue(achievement, QStringLiteral("descriptionSelfExplanatory")));
    return content;
}

} // namespace kestrovin
