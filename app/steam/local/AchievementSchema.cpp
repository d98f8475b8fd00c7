/*
 * Reads achievements and their unlock times out of Steam's binary KeyValues schema and user stats
 * files. The tree functions parse the bytes into a KeyValueMap and walk it with iterateSchemaBits
 * or forEachAchievementTimes. The two counting functions instead drive BinaryKeyValuesScanner with
 * a visitor that tracks, by depth, where it stands in the expected shape and counts without
 * building a tree. A scan that meets a key that may repeat on the counted path falls back to the
 * tree count. joinUnlockTimes combines readUnlockTimes' bit keys and times with
 * readSchemaBitNames' bit keys and names into API names and times.
 */
#include "app/steam/local/AchievementSchema.h"

#include "app/steam/local/BinaryKeyValuesParser.h"
#include "app/steam/local/BinaryKeyValuesScanner.h"
#include "app/steam/local/FormatError.h"
#include "app/steam/local/KeyValue.h"
#include "app/steam/local/SteamFileWarnings.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <string_view>

namespace kestrovin {

namespace {

const QString statsKey = QStringLiteral("stats");
const QString bitsKey = QStringLiteral("bits");
const QString cacheKey = QStringLiteral("cache");
const QString timesKey = QStringLiteral("AchievementTimes");

// Only FormatError becomes none; any other exception still reaches the caller.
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
    // False lets callers tell a file without "cache" apart from one whose cache holds no times,
    // which still answers true with no visits.
    if (!cache)
        return false;
    for (const auto& [statId, stat] : *cache) {
        // Stats that are plain values rather than maps are passed over.
        const KeyValueMap* statMap = stat.asMap();
        if (!statMap)
            continue;
        if (const KeyValueMap* times = statMap->findMap(timesKey))
            visit(statId, *times);
    }
    return true;
}

// The keys of one open map, kept as views into the input, to learn when it ends whether
// a key came twice. Keys are compared as bytes, which matches comparing the decoded texts
// for ASCII; a key with any other byte is taken as possibly repeated.
class KeysOfOneMap {
public:
    void clear() { m_keys.clear(); }
    void add(std::string_view key) { m_keys.push_back(key); }

    // Example: keys "1", "2", "10" rise ("2" is shorter than "10"), so the answer is false without
    // sorting. Keys "10", "9" do not rise; sorted they give no equal neighbours, so the answer is
    // false. Keys "5", "5" do not rise and sort next to each other, so the answer is true. Sorting
    // reorders the stored keys.
    bool mayRepeat()
    {
        // Steam writes stat ids and bits as ascending numbers: keys that rise, shorter
        // before longer, cannot repeat, and most maps are seen to be so without sorting.
        bool rising = true;
        for (size_t i = 0; i < m_keys.size(); ++i) {
            for (char c : m_keys[i]) {
                if ((unsigned char)c >= 0x80)
                    return true;
            }
            if (i > 0 && rising)
                rising = shorterOrLess(m_keys[i - 1], m_keys[i]);
        }
        if (rising)
            return false;
        std::sort(m_keys.begin(), m_keys.end());
        return std::adjacent_find(m_keys.begin(), m_keys.end()) != m_keys.end();
    }

private:
    static bool shorterOrLess(std::string_view a, std::string_view b)
    {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    }

    // Views into the scanned bytes, so they are valid only while the caller's QByteArray lives.
    std::vector<std::string_view> m_keys;
};

// Where the scan stands in the shapes the counts look at; anything else is "other".
enum class Place : unsigned char { other, root, app, stats, stat, bits, definition, cache, times };

// Walks a schema's bytes the way iterateSchemaBits walks its tree and counts the
// entries that have a "name". A repeated key on that path would let a later entry
// replace an earlier one in the tree; such a file is marked ambiguous and counted on
// its tree instead.
class SchemaAchievementCounter {
public:
    // m_places[d] is the place of the map open at depth d, and depth 0 is the root body. The
    // scanner refuses depth + 1 > 64, so enterMap sees a depth of at most 63 and writes at most
    // index 64.
    SchemaAchievementCounter() { m_places[0] = Place::root; }

    void enterMap(int depth, std::string_view key)
    {
        const Place here = m_places[size_t(depth)];
        Place inner = Place::other;
        switch (here) {
        case Place::root:
            // Each root entry is an app, and each app starts with no "stats" keys seen.
            m_rootKeys.add(key);
            inner = Place::app;
            m_statsKeys = 0;
            break;
        case Place::app:
            if (key == "stats") {
                // Counting rather than flagging lets leaveMap see a second "stats" in one app.
                // value also counts a plain "stats" value, since it too shares the key with the
                // map.
                ++m_statsKeys;
                inner = Place::stats;
                m_statKeys.clear();
            }
            break;
        case Place::stats:
            m_statKeys.add(key);
            inner = Place::stat;
            m_bitsKeys = 0;
            break;
        case Place::stat:
            if (key == "bits") {
                ++m_bitsKeys;
                inner = Place::bits;
                m_bitKeys.clear();
            }
            break;
        case Place::bits:
            m_bitKeys.add(key);
            inner = Place::definition;
            // Each bit's definition starts without a name until its keys are seen.
            m_hasName = false;
            break;
        case Place::definition:
            // A "name" of any type counts, like the find in countAchievementsOfSchema.
            m_hasName = m_hasName || key == "name";
            break;
        default:
            break;
        }
        m_places[size_t(depth) + 1] = inner;
    }

    void value(int depth, std::string_view key)
    {
        switch (m_places[size_t(depth)]) {
        case Place::root: m_rootKeys.add(key); break;
        case Place::app: m_statsKeys += key == "stats" ? 1 : 0; break;
        case Place::stats: m_statKeys.add(key); break;
        case Place::stat: m_bitsKeys += key == "bits" ? 1 : 0; break;
        case Place::bits: m_bitKeys.add(key); break;
        case Place::definition: m_hasName = m_hasName || key == "name"; break;
        default: break;
        }
    }

    void leaveMap(int depth)
    {
        // The closing map's place was stored at depth + 1 when it opened.
        switch (m_places[size_t(depth) + 1]) {
        case Place::app: m_ambiguous = m_ambiguous || m_statsKeys > 1; break;
        case Place::stats: m_ambiguous = m_ambiguous || m_statKeys.mayRepeat(); break;
        case Place::stat: m_ambiguous = m_ambiguous || m_bitsKeys > 1; break;
        case Place::bits: m_ambiguous = m_ambiguous || m_bitKeys.mayRepeat(); break;
        // Counted only at the close, once all of the definition's keys are known.
        case Place::definition: m_count += m_hasName ? 1 : 0; break;
        default: break;
        }
    }

    // The root body ends with the scan's return and never with leaveMap, so its keys are checked
    // only here.
    bool ambiguous() { return m_ambiguous || m_rootKeys.mayRepeat(); }
    int count() const { return m_count; }

private:
    std::array<Place, 66> m_places{};
    KeysOfOneMap m_rootKeys;
    KeysOfOneMap m_statKeys;
    KeysOfOneMap m_bitKeys;
    int m_statsKeys = 0;
    int m_bitsKeys = 0;
    bool m_hasName = false;
    bool m_ambiguous = false;
    int m_count = 0;
};

// Walks a user stats file's bytes the way forEachAchievementTimes walks its tree and
// counts the entries of every "AchievementTimes" map, with the same care for repeated keys.
class RecordedUnlockCounter {
public:
    RecordedUnlockCounter() { m_places[0] = Place::root; }

    void enterMap(int depth, std::string_view key)
    {
        Place inner = Place::other;
        switch (m_places[size_t(depth)]) {
        case Place::root:
            m_rootKeys.add(key);
            // Only a map named "cache" at the root is followed. A second one shows up as a
            // repeated root key.
            if (key == "cache") {
                inner = Place::cache;
                m_hasCache = true;
                m_statKeys.clear();
            }
            break;
        case Place::cache:
            m_statKeys.add(key);
            inner = Place::stat;
            // Each stat starts with no "AchievementTimes" keys seen, so a second one makes the
            // stat ambiguous when it closes.
            m_timesKeys = 0;
            break;
        case Place::stat:
            if (key == "AchievementTimes") {
                ++m_timesKeys;
                inner = Place::times;
                m_bitKeys.clear();
            }
            break;
        case Place::times:
            m_bitKeys.add(key);
            // Each entry of a times map counts once, map or value, like times.size() in the tree
            // fallback.
            ++m_count;
            break;
        default:
            break;
        }
        m_places[size_t(depth) + 1] = inner;
    }

    void value(int depth, std::string_view key)
    {
        switch (m_places[size_t(depth)]) {
        case Place::root: m_rootKeys.add(key); break;
        case Place::cache: m_statKeys.add(key); break;
        case Place::stat: m_timesKeys += key == "AchievementTimes" ? 1 : 0; break;
        case Place::times:
            m_bitKeys.add(key);
            ++m_count;
            break;
        default: break;
        }
    }

    void leaveMap(int depth)
    {
        switch (m_places[size_t(depth) + 1]) {
        case Place::cache: m_ambiguous = m_ambiguous || m_statKeys.mayRepeat(); break;
        case Place::stat: m_ambiguous = m_ambiguous || m_timesKeys > 1; break;
        case Place::times: m_ambiguous = m_ambiguous || m_bitKeys.mayRepeat(); break;
        default: break;
        }
    }

    bool ambiguous() { return m_ambiguous || m_rootKeys.mayRepeat(); }
    bool hasCache() const { return m_hasCache; }
    int count() const { return m_count; }

private:
    std::array<Place, 66> m_places{};
    KeysOfOneMap m_rootKeys;
    KeysOfOneMap m_statKeys;
    KeysOfOneMap m_bitKeys;
    int m_timesKeys = 0;
    bool m_hasCache = false;
    bool m_ambiguous = false;
    int m_count = 0;
};

} // namespace

// Each top-level entry is taken as an app. Apps, stats and definitions that are not maps are
// skipped without error.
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
    // The emptiness check guards at(0). Example: {"german", "english"} asked for "french" gives
    // the "english" text. {"german"} alone gives the "german" text.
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
        // Entries without a "name" are left out, so this list and countAchievementsOfSchema agree.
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
        // Covers a missing "display" map as well as a missing or empty display name.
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
        const auto name = bit.definition->findText(QStringLiteral("name"));
        // Bits with an empty name are left out, so joinUnlockTimes drops their times.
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

int countAchievementsInSchema(const QByteArray& bytes)
{
    SchemaAchievementCounter counter;
    BinaryKeyValuesScanner(bytes, counter).scan();
    // A failed scan has already thrown the parser's message. Parsing happens only for the rare
    // ambiguous file.
    if (counter.ambiguous())
        return countAchievementsOfSchema(parseBinaryKeyValues(bytes));
    return counter.count();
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
    // Times whose bit key is not in the schema are dropped. When two bit keys share an API name,
    // the later time replaces the earlier one in the hash.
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
    // The bit key joins stat and bit with a slash: stat "3", bit "7" gives "3/7".
    const bool hasCache = forEachAchievementTimes(*root, [&](const QString& statId, const KeyValueMap& bitTimes) {
        for (const auto& [bit, time] : bitTimes)
            times.emplace_back(statId + QLatin1Char('/') + bit, time.asInteger().value_or(0));
    });
    if (!hasCache)
        return std::nullopt;
    return times;
}

// A failed scan gives none instead of throwing, unlike countAchievementsInSchema.
std::optional<int> countRecordedUnlocks(const QByteArray& bytes)
{
    RecordedUnlockCounter counter;
    try {
        BinaryKeyValuesScanner(bytes, counter).scan();
    } catch (const FormatError&) {
        return std::nullopt;
    }
    // The fallback counts every times map's entries on the tree. A missing tree or cache still
    // gives none.
    if (counter.ambiguous()) {
        const auto root = tryParseBinary(bytes);
        int count = 0;
        if (!root || !forEachAchievementTimes(*root, [&](const QString&, const KeyValueMap& times) { count += int(times.size()); }))
            return std::nullopt;
        return count;
    }
    // Checked after the ambiguity case because that path decides the cache question on the tree.
    if (!counter.hasCache())
        return std::nullopt;
    return counter.count();
}

void warnUnreadableStatsFile(const QString& path, const QByteArray& bytes)
{
    // The default holds when the bytes parse, which leaves only a missing cache to blame.
    QString fault = QStringLiteral("it holds no \"cache\" section");
    try {
        // Parsed only to learn the parser's message; the tree is thrown away.
        parseBinaryKeyValues(bytes);
    } catch (const FormatError& error) {
        fault = QStringLiteral("not a binary KeyValues file: ") + error.message();
    }
    warnOncePerSteamFile(path, QStringLiteral("[steam] stats file %1 cannot be read (%2); its unlocks are left out")
                                   .arg(QFileInfo(path).fileName(), fault));
}

} // namespace kestrovin
