/*
 * Copies, hashes and converts one game's stored achievement state. snapshotFromJson reads it
 * through achievementFromJson and completionProofFromJson. snapshotToJson builds an ordered tree,
 * while writeSnapshotMembers writes the same members as compact text into an object its caller has
 * opened. expectedSnapshotJsonSize sizes that text's buffer beforehand.
 */
#include "app/core/model/GameSnapshot.h"

#include "app/core/JsonRead.h"
#include "app/core/model/RecordHash.h"

namespace kestrovin {

GameSnapshot GameSnapshot::copyWith(const Changes& changes) const
{
    GameSnapshot copy = *this;
    copy.appId = changes.appId.value_or(appId);
    if (changes.gameName)
        copy.gameName = *changes.gameName;
    if (changes.achievements)
        copy.achievements = *changes.achievements;
    copy.updatedAt = changes.updatedAt.value_or(updatedAt);
    if (changes.source)
        copy.source = *changes.source;
    if (changes.ownerSteamId)
        copy.ownerSteamId = changes.ownerSteamId;
    if (changes.completion)
        copy.completion = changes.completion;
    return copy;
}

size_t qHash(const GameSnapshot& snapshot, size_t seed)
{
    seed = qHashMulti(seed, snapshot.appId, snapshot.gameName);
    // Achievements are hashed in list order, so the same entries stored in another order give
    // another hash.
    seed = hashList(snapshot.achievements, seed);
    seed = qHashMulti(seed, snapshot.updatedAt, snapshot.source);
    seed = hashOptional(snapshot.ownerSteamId, seed);
    return hashOptional(snapshot.completion, seed);
}

GameSnapshot snapshotFromJson(const QJsonObject& object)
{
    GameSnapshot snapshot;
    // Only appId is required; every other member falls back to empty, 0 or none.
    snapshot.appId = json::requiredIntegerOf<int>(object, QStringLiteral("appId"));
    snapshot.gameName = json::optionalString(object, QStringLiteral("gameName")).value_or(QString());
    if (const auto achievements = json::optionalArray(object, QStringLiteral("achievements"))) {
        snapshot.achievements.reserve(achievements->size());
        for (const QJsonValue& element : *achievements) {
            // One non-object entry throws and fails the whole snapshot, not just that entry; an
            // achievement that fails to read does the same.
            if (!element.isObject())
                throw JsonFormatError(QStringLiteral("\"achievements\" must hold only objects"));
            snapshot.achievements.append(achievementFromJson(element.toObject()));
        }
    }
    snapshot.updatedAt = json::optionalIntegerOf<qint64>(object, QStringLiteral("updatedAt")).value_or(0);
    snapshot.source = json::optionalString(object, QStringLiteral("source")).value_or(QString());
    snapshot.ownerSteamId = json::optionalString(object, QStringLiteral("ownerSteamId"));
    if (const auto completion = json::optionalObject(object, QStringLiteral("completion")))
        snapshot.completion = completionProofFromJson(*completion);
    return snapshot;
}

OrderedJson snapshotToJson(const GameSnapshot& snapshot)
{
    OrderedJson achievements = OrderedJson::array();
    for (const Achievement& achievement : snapshot.achievements)
        achievements.append(achievementToJson(achievement));
    return OrderedJson::object()
        .insert(QStringLiteral("appId"), snapshot.appId)
        .insert(QStringLiteral("gameName"), snapshot.gameName)
        .insert(QStringLiteral("achievements"), std::move(achievements))
        .insert(QStringLiteral("updatedAt"), snapshot.updatedAt)
        .insert(QStringLiteral("source"), snapshot.source)
        .insert(QStringLiteral("ownerSteamId"), snapshot.ownerSteamId)
        .insert(QStringLiteral("completion"),
                snapshot.completion ? completionProofToJson(*snapshot.completion) : OrderedJson());
}

void writeSnapshotMembers(CompactJsonWriter& out, const GameSnapshot& snapshot)
{
    // There is no beginObject or endObject here: the caller opens and closes the object, so it can
    // add its own members around these.
    out.key(QLatin1StringView("appId"));
    out.value(snapshot.appId);
    out.key(QLatin1StringView("gameName"));
    out.value(QStringView(snapshot.gameName));
    out.key(QLatin1StringView("achievements"));
    out.beginArray();
    for (const Achievement& achievement : snapshot.achievements)
        writeAchievementJson(out, achievement);
    out.endArray();
    out.key(QLatin1StringView("updatedAt"));
    out.value(snapshot.updatedAt);
    out.key(QLatin1StringView("source"));
    out.value(QStringView(snapshot.source));
    // This key is always written; an absent owner or completion becomes null, unlike an
    // achievement's absent fields, which are left out.
    out.key(QLatin1StringView("ownerSteamId"));
    if (snapshot.ownerSteamId)
        out.value(QStringView(*snapshot.ownerSteamId));
    else
        out.null();
    out.key(QLatin1StringView("completion"));
    if (snapshot.completion)
        writeCompletionProofJson(out, *snapshot.completion);
    else
        out.null();
}

qsizetype expectedSnapshotJsonSize(const GameSnapshot& snapshot)
{
    // The 256 leaves room for the snapshot's own keys and numbers, and the 128 per achievement for
    // its keys, literals and unlock time, with string lengths added on top. A 10-character name, a
    // 6-character source and two achievements with 5-character api names and 10-character display
    // names give 256 + 16 + 2 × (128 + 15) = 558. Escaped characters can make the real text
    // longer.
    qsizetype size = 256 + snapshot.gameName.size() + snapshot.source.size();
    for (const Achievement& achievement : snapshot.achievements) {
        // The keys and literals of one achievement take about 110 bytes.
        size += 128 + achievement.apiName.size() + achievement.displayName.size()
            + achievement.description.value_or(QString()).size() + achievement.iconName.value_or(QString()).size();
    }
    return size;
}

} // namespace kestrovin
