#include "app/steam/local/AchievementSchema.h"

#include "app/steam/local/BinaryKeyValuesParser.h"
#include "app/steam/local/FormatError.h"
#include "app/steam/local/KeyValue.h"

namespace kestrovin {

namespace {

const QString statsKey = QStringLiteral("stats");
const QString bitsKey = QStringLiteral("bits");
const QString cacheKey = QStringLiteral("cache");
const QString timesKey = QStringLiteral("AchievementTimes");

std::optional<KeyValueMap> tryParseBinary(const QByteArray& bytes)
{
    try {
        return parseBinaryKeyValues(bytes);
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

// Calls the visitor with (stat id, its "AchievementTimes" map) for every stat of a
// user stats file's "cache" map; false when there is no such map.
bool forEachAchievementTimes(const KeyValueMap& root,
                             const std::function<void(const QString&, const KeyValueMap&)>& visit)
{
    const KeyValueMap* cache = root.findMap(cacheKey);
    if (!cache)
        return false;
    for (const auto& [statId, stat] : *cache) {
        const KeyValueMap* statMap = stat.asMap();
        if (!statMap)
            continue;
        if (const KeyValueMap* times = statMap->findMap(timesKey))
            visit(statId, *times);
    }
    return true;
}

} // namespace

void iterateSchemaBits(const KeyValueMap& tree, const std::function<void(const SchemaBit&)>& visit)
{
    for (const auto& [appKey, app] : tree) {
        const KeyValueMap* appMap = app.asMap();
        const KeyValueMap* stats = appMap ? appMap->findMap(statsKey) : nullptr;
        if (!stats)
            continue;
        for (const auto& [statId, stat] : *stats) {
            const KeyValueMap* statMap = stat.asMap();
            const KeyValueMap* bits = statMap ? statMap->findMap(bitsKey) : nullptr;
            if (!bits)
                continue;
            for (const auto& [bit, definition] : *bits) {
                if (const KeyValueMap* definitionMap = definition.asMap())
                    visit(SchemaBit{statId, bit, definitionMap});
            }
        }
    }
}

QString pickLocalizedText(const KeyValue* value, const QString& language)
{
    if (!value)
        return QString();
    const KeyValueMap* map = value->asMap();
    if (!map)
        return value->textForm();
    const KeyValue* picked = map->find(language);
    if (!picked)
        picked = map->find(QStringLiteral("english"));
    if (!picked && !map->isEmpty())
        picked = &map->at(0).second;
    return picked ? picked->textForm() : QString();
}

QList<SchemaAchievement> parseAchievementSchema(const QByteArray& bytes, const QString& language)
{
    return achievementsOfSchema(parseBinaryKeyValues(bytes), language);
}

QList<SchemaAchievement> achievementsOfSchema(const KeyValueMap& tree, const QString& language)
{
    QList<SchemaAchievement> achievements;
    iterateSchemaBits(tree, [&](const SchemaBit& bit) {
        const KeyValue* name = bit.definition->find(QStringLiteral("name"));
        if (!name)
            return;
        SchemaAchievement achievement;
        achievement.apiName = name->textForm();
        if (const KeyValueMap* display = bit.definition->findMap(QStringLiteral("display"))) {
            achievement.displayName = pickLocalizedText(display->find(QStringLiteral("name")), language);
            if (const KeyValue* desc = display->find(QStringLiteral("desc")))
                achievement.description = pickLocalizedText(desc, language);
            // Schemas written before about 2020 spell the key "Hidden". Only the text "1" or
            // the integer 1 hides: a real 1.0 would write itself "1" as well.
            if (const KeyValue* hidden = display->findIgnoringCase(QStringLiteral("hidden")))
                achievement.hidden = !hidden->isReal() && hidden->textForm() == QStringLiteral("1");
            if (const KeyValue* icon = display->find(QStringLiteral("icon")))
                achievement.icon = icon->textForm();
        }
        if (achievement.displayName.isEmpty())
            achievement.displayName = achievement.apiName;
        achievements.append(std::move(achievement));
    });
    return achievements;
}

QHash<QString, QString> bitNamesOfSchema(const KeyValueMap& tree)
{
    QHash<QString, QString> names;
    iterateSchemaBits(tree, [&](const SchemaBit& bit) {
        const QString* name = bit.definition->findText(QStringLiteral("name"));
        if (name && !name->isEmpty())
            names.insert(bit.bitKey(), *name);
    });
    return names;
}

int countAchievementsOfSchema(const KeyValueMap& tree)
{
    // The same entries achievementsOfSchema keeps: those with a "name".
    int count = 0;
    iterateSchemaBits(tree, [&](const SchemaBit& bit) {
        if (bit.definition->find(QStringLiteral("name")))
            ++count;
    });
    return count;
}

QHash<QString, QString> readSchemaBitNames(const QByteArray& bytes)
{
    const auto tree = tryParseBinary(bytes);
    return tree ? bitNamesOfSchema(*tree) : QHash<QString, QString>();
}

QHash<QString, qint64> joinUnlockTimes(const std::vector<std::pair<QString, qint64>>& times,
                                       const QHash<QString, QString>& bitNames)
{
    QHash<QString, qint64> unlockTimes;
    for (const auto& [bitKey, time] : times) {
        const auto name = bitNames.constFind(bitKey);
        if (name != bitNames.constEnd())
            unlockTimes.insert(*name, time);
    }
    return unlockTimes;
}

std::optional<std::vector<std::pair<QString, qint64>>> readUnlockTimes(const QByteArray& bytes)
{
    const auto root = tryParseBinary(bytes);
    if (!root)
        return std::nullopt;
    std::vector<std::pair<QString, qint64>> times;
    const bool hasCache = forEachAchievementTimes(*root, [&](const QString& statId, const KeyValueMap& bitTimes) {
        for (const auto& [bit, time] : bitTimes)
            times.emplace_back(statId + QLatin1Char('/') + bit, time.asInteger().value_or(0));
    });
    if (!hasCache)
        return std::nullopt;
    return times;
}

std::optional<int> countRecordedUnlocks(const QByteArray& bytes)
{
    const auto root = tryParseBinary(bytes);
    if (!root)
        return std::nullopt;
    int count = 0;
    if (!forEachAchievementTimes(*root, [&](const QString&, const KeyValueMap& times) { count += int(times.size()); }))
        return std::nullopt;
    return count;
}

} // namespace kestrovin
