/*
 * Copies, hashes and converts one achievement record. achievementFromJson reads a JSON object,
 * achievementToJson builds an ordered tree, and writeAchievementJson writes the same members
 * straight into a CompactJsonWriter. Absent optional fields are left out of both outputs, so
 * reading the output back gives them as absent again.
 */
#include "app/core/model/Achievement.h"

#include "app/core/JsonRead.h"
#include "app/core/model/RecordHash.h"

namespace kestrovin {

Achievement Achievement::copyWith(const Changes& changes) const
{
    Achievement copy = *this;
    copy.apiName = changes.apiName.value_or(apiName);
    copy.displayName = changes.displayName.value_or(displayName);
    // Optional fields can be set but not cleared: an absent change keeps the old value, so a
    // description, unlock time or icon that is present stays present.
    if (changes.description)
        copy.description = changes.description;
    copy.hidden = changes.hidden.value_or(hidden);
    copy.unlocked = changes.unlocked.value_or(unlocked);
    if (changes.unlockTime)
        copy.unlockTime = changes.unlockTime;
    if (changes.iconName)
        copy.iconName = changes.iconName;
    return copy;
}

size_t qHash(const Achievement& achievement, size_t seed)
{
    // Fields are hashed in declaration order. hashOptional mixes in a presence flag, so an absent
    // description and an empty one feed different input.
    seed = qHashMulti(seed, achievement.apiName, achievement.displayName);
    seed = hashOptional(achievement.description, seed);
    seed = qHashMulti(seed, achievement.hidden, achievement.unlocked);
    seed = hashOptional(achievement.unlockTime, seed);
    return hashOptional(achievement.iconName, seed);
}

Achievement achievementFromJson(const QJsonObject& object)
{
    // Read in this order so that the first error named is the same every time.
    Achievement achievement;
    achievement.apiName = json::requiredString(object, QStringLiteral("apiName"));
    // A missing display name falls back to the api name:
    // {"apiName":"ACH_1","hidden":false,"unlocked":true} gives displayName "ACH_1".
    achievement.displayName =
        json::optionalString(object, QStringLiteral("displayName")).value_or(achievement.apiName);
    achievement.hidden = json::requiredBool(object, QStringLiteral("hidden"));
    achievement.unlocked = json::requiredBool(object, QStringLiteral("unlocked"));
    achievement.description = json::optionalString(object, QStringLiteral("description"));
    achievement.unlockTime = json::optionalIntegerOf<qint64>(object, QStringLiteral("unlockTime"));
    achievement.iconName = json::optionalString(object, QStringLiteral("iconName"));
    return achievement;
}

OrderedJson achievementToJson(const Achievement& achievement)
{
    OrderedJson json = OrderedJson::object();
    json.insert(QStringLiteral("apiName"), achievement.apiName);
    json.insert(QStringLiteral("displayName"), achievement.displayName);
    if (achievement.description)
        json.insert(QStringLiteral("description"), *achievement.description);
    json.insert(QStringLiteral("hidden"), achievement.hidden);
    json.insert(QStringLiteral("unlocked"), achievement.unlocked);
    if (achievement.unlockTime)
        json.insert(QStringLiteral("unlockTime"), *achievement.unlockTime);
    if (achievement.iconName)
        json.insert(QStringLiteral("iconName"), *achievement.iconName);
    return json;
}

void writeAchievementJson(CompactJsonWriter& out, const Achievement& achievement)
{
    // Members are written in achievementToJson's order with the same omissions, so both paths give
    // the same keys in the same sequence.
    out.beginObject();
    out.key(QLatin1StringView("apiName"));
    out.value(QStringView(achievement.apiName));
    out.key(QLatin1StringView("displayName"));
    out.value(QStringView(achievement.displayName));
    if (achievement.description) {
        out.key(QLatin1StringView("description"));
        out.value(QStringView(*achievement.description));
    }
    out.key(QLatin1StringView("hidden"));
    out.value(achievement.hidden);
    out.key(QLatin1StringView("unlocked"));
    out.value(achievement.unlocked);
    if (achievement.unlockTime) {
        out.key(QLatin1StringView("unlockTime"));
        out.value(*achievement.unlockTime);
    }
    if (achievement.iconName) {
        out.key(QLatin1StringView("iconName"));
        out.value(QStringView(*achievement.iconName));
    }
    out.endObject();
}

} // namespace kestrovin
