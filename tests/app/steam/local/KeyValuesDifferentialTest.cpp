// The readers build their trees through KeyValueTreeBuilder (shared keys, maps made at
// their exact size). These tests hold them against plain reference readers that fill a
// KeyValueMap entry by entry, over generated, damaged and real inputs: both must give
// the same tree or the same error message.
#include "app/steam/local/AchievementSchema.h"
#include "app/steam/local/BinaryKeyValuesParser.h"
#include "app/steam/local/FormatError.h"
#include "app/steam/local/KeyValue.h"
#include "app/steam/local/TextVdfParser.h"
#include "tests/app/steam/local/KeyValuesTestSupport.h"

#include <QStringDecoder>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <variant>

using namespace kestrovin;

namespace {

using Outcome = std::variant<KeyValueMap, QString>;

// Throws the same FormatError type as the parsers, so outcomeOf captures both sides' messages
// alike. Being noreturn, it can end any reader path.
[[noreturn]] void fail(const QString& message)
{
    throw FormatError(message);
}

// Binary KeyValues, read the plain way: every value inserted as soon as it is read.
class ReferenceBinaryReader {
public:
    // Holds a reference, so the data must outlive the reader. Positions count bytes from the
    // data's start.
    explicit ReferenceBinaryReader(const QByteArray& data) : m_data(data) {}

    // Reads entries until the end byte 8 and returns the map. The root body is depth 0, so a 65th
    // nested object fails. Running off the data fails with the position equal to the data size,
    // e.g. byte 5 for 01 'a' 0 'b' 0.
    KeyValueMap body(int depth)
    {
        if (depth > 64)
            fail(QStringLiteral("bvdf: nesting deeper than 64 at byte %1").arg(m_pos));
        KeyValueMap map;
        while (m_pos < m_data.size()) {
            const qsizetype typeOffset = m_pos;
            // The unsigned cast makes byte 0xFF type 255 rather than -1. The unknown-type message
            // reports it with the type byte's offset.
            const int type = (unsigned char)m_data[m_pos++];
            if (type == 8)
                return map;
            // The key is read before the type is checked, so an unknown type with an unterminated
            // key fails on the key.
            const QString key = zeroTerminated(QStringLiteral("key"));
            // Messages name the type and the key, e.g. truncated int32 value of "p" at byte 3.
            const QString label = QStringLiteral(" value of \"%1\"").arg(key);
            switch (type) {
            // Duplicate keys are left to KeyValueMap::insert.
            case 0: map.insert(key, KeyValue(body(depth + 1))); break;
            case 1: map.insert(key, KeyValue(zeroTerminated(QStringLiteral("string") + label))); break;
            // Types 2, 4 and 6 are all signed 32-bit little-endian integers widened to qint64. The
            // messages for all three say int32.
            case 2: case 4: case 6:
                map.insert(key, KeyValue(qint64(qFromLittleEndian<qint32>(fixed(4, QStringLiteral("int32") + label)))));
                break;
            case 3: {
                float real;
                std::memcpy(&real, fixed(4, QStringLiteral("float32") + label), 4);
                map.insert(key, KeyValue(double(real)));
                break;
            }
            case 5: map.insert(key, KeyValue(wide(QStringLiteral("widestring") + label))); break;
            // Type 7 is read into qint64 as is, so eight 0xFF bytes give -1.
            case 7: map.insert(key, KeyValue(qFromLittleEndian<qint64>(fixed(8, QStringLiteral("uint64") + label)))); break;
            case 10: map.insert(key, KeyValue(qFromLittleEndian<qint64>(fixed(8, QStringLiteral("int64") + label)))); break;
            default: fail(QStringLiteral("bvdf: unknown type %1 at byte %2").arg(type).arg(typeOffset));
            }
        }
        fail(QStringLiteral("bvdf: object not terminated at byte %1").arg(m_pos));
    }

private:
    // Decodes the bytes up to the next zero as UTF-8 and moves past that zero. With no zero left
    // it fails at the string's start. Malformed sequences decode to U+FFFD, and each string gets a
    // decoder of its own.
    QString zeroTerminated(const QString& label)
    {
        const qsizetype zero = m_data.indexOf('\0', m_pos);
        if (zero < 0)
            fail(QStringLiteral("bvdf: unterminated %1 at byte %2").arg(label).arg(m_pos));
        // A byte order mark at the start of a string is a character of it, not skipped.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString text = decoder(m_data.mid(m_pos, zero - m_pos));
        m_pos = zero + 1;
        return text;
    }

    // Checks that count bytes remain, advances past them and returns a pointer to their start. The
    // error position is where the value begins.
    const char* fixed(qsizetype count, const QString& label)
    {
        if (m_data.size() - m_pos < count)
            fail(QStringLiteral("bvdf: truncated %1 at byte %2").arg(label).arg(m_pos));
        m_pos += count;
        return m_data.constData() + m_pos - count;
    }

    // Reads UTF-16LE units until a zero unit, each unit becoming one QChar, so a surrogate pair
    // stays two units. If fewer than two bytes are left, including a single odd trailing byte, it
    // fails at the string's start.
    QString wide(const QString& label)
    {
        const qsizetype start = m_pos;
        QString text;
        for (;; m_pos += 2) {
            if (m_data.size() - m_pos < 2)
                fail(QStringLiteral("bvdf: unterminated %1 at byte %2").arg(label).arg(start));
            const char16_t unit = qFromLittleEndian<quint16>(m_data.constData() + m_pos);
            if (unit == 0) {
                m_pos += 2;
                return text;
            }
            text += QChar(unit);
        }
    }

    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

// Text VDF, read the plain way.
class ReferenceTextReader {
public:
    // Holds a reference to the text; offsets count UTF-16 units.
    explicit ReferenceTextReader(const QString& text) : m_text(text) {}

    // Root blocks (nested false) end at the text's end. Nested blocks end at '}' and, if the text
    // runs out, fail at start: the offset just past their opening brace. Any other non-quote
    // character is skipped, so words, conditions like [$OSX] and stray braces vanish.
    KeyValueMap block(bool nested, int depth)
    {
        if (depth > 64)
            fail(QStringLiteral("vdf: nesting deeper than 64 at offset %1").arg(m_pos));
        const qsizetype start = m_pos;
        KeyValueMap map;
        for (;;) {
            skipBlanks();
            if (m_pos >= m_text.size())
                break;
            const QChar c = m_text[m_pos];
            if (nested && c == u'}') {
                ++m_pos;
                return map;
            }
            if (c != u'"') {
                ++m_pos;
                continue;
            }
            // A key followed by neither '{' nor a quote is dropped, and the next turn of the loop
            // handles what follows. So "b" { "k" } leaves b as an empty block.
            const QString key = quoted();
            skipBlanks();
            if (m_pos < m_text.size() && m_text[m_pos] == u'{') {
                ++m_pos;
                map.insert(key, KeyValue(block(true, depth + 1)));
            } else if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
                map.insert(key, KeyValue(quoted()));
            }
        }
        if (nested)
            fail(QStringLiteral("vdf: unclosed block at offset %1").arg(start));
        return map;
    }

private:
    // Skips whitespace and // comments up to the newline. A single slash stops here, so block
    // drops it as a stray character.
    void skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
                ++m_pos;
            else if (c == u'/' && m_text.mid(m_pos + 1, 1) == QStringLiteral("/"))
                while (m_pos < m_text.size() && m_text[m_pos] != u'\n')
                    ++m_pos;
            else
                return;
        }
    }

    // Reads from an opening quote to the next unescaped quote. \n and \t translate; any other
    // escaped character stands for itself. An unterminated string reports its opening quote's
    // offset, a trailing backslash its own.
    QString quoted()
    {
        const qsizetype open = m_pos++;
        QString text;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos++];
            if (c == u'"')
                return text;
            if (c != u'\\') {
                text += c;
                continue;
            }
            if (m_pos >= m_text.size())
                fail(QStringLiteral("vdf: escape at end of input at offset %1").arg(m_pos - 1));
            const QChar escaped = m_text[m_pos++];
            text += escaped == u'n' ? QChar(u'\n') : escaped == u't' ? QChar(u'\t') : escaped;
        }
        fail(QStringLiteral("vdf: unterminated quoted string at offset %1").arg(open));
    }

    const QString& m_text;
    qsizetype m_pos = 0;
};

// Runs a parse and gives its tree or its FormatError message; other exceptions pass through.
template<typename Parse>
Outcome outcomeOf(Parse parse)
{
    try {
        return parse();
    } catch (const FormatError& error) {
        return error.message();
    }
}

Outcome fastBinary(const QByteArray& data) { return outcomeOf([&] { return parseBinaryKeyValues(data); }); }
Outcome referenceBinary(const QByteArray& data)
{
    return outcomeOf([&] { return ReferenceBinaryReader(data).body(0); });
}
Outcome fastText(const QString& text) { return outcomeOf([&] { return parseTextVdf(text); }); }
Outcome referenceText(const QString& text)
{
    return outcomeOf([&] { return ReferenceTextReader(text).block(false, 0); });
}

// Failure output shows at most 2000 characters of a tree.
std::string describe(const Outcome& outcome)
{
    if (const auto* map = std::get_if<KeyValueMap>(&outcome))
        return test::describe(*map).left(2000).toStdString();
    return std::get<QString>(outcome).toStdString();
}

// Variant equality needs the same alternative and equal content: the same tree, or word for word
// the same message.
void expectSameBinary(const QByteArray& data, const std::string& what)
{
    const Outcome fast = fastBinary(data);
    const Outcome reference = referenceBinary(data);
    EXPECT_TRUE(fast == reference) << what << "\n fast:      " << describe(fast) << "\n reference: " << describe(reference);
}

// The readers build large inputs another way than small ones. End bytes behind the data
// make any input large; where the data was cut they close its open objects instead.
void expectSameBinaryLargeAndSmall(const QByteArray& data, const std::string& what)
{
    expectSameBinary(data, what);
    // The 65,536 end bytes are far more than the 64 levels of nesting the readers accept.
    expectSameBinary(data + QByteArray(64 * 1024, char(8)), what + " (large)");
}

void expectSameText(const QString& text, const std::string& what)
{
    const Outcome fast = fastText(text);
    const Outcome reference = referenceText(text);
    EXPECT_TRUE(fast == reference) << what << "\n fast:      " << describe(fast) << "\n reference: " << describe(reference);
}

// Keys from a small set, so siblings and cousins repeat them (and duplicates occur), with
// a malformed UTF-8 key now and then.
QByteArray generatedKey(std::mt19937& random)
{
    static const char* const keys[] = {"name", "Name", "bit", "display", "0", "1", "31", "english", "", "hidden"};
    // About one key in twenty is malformed UTF-8, so both readers' U+FFFD replacement gets
    // compared.
    if (random() % 20 == 0)
        return QByteArray("k\xC3(\xFF", 4);
    return keys[random() % std::size(keys)];
}

void appendBinaryObject(QByteArray& out, std::mt19937& random, int depth)
{
    // Each object gets 0 to 7 entries. Type 1 appears twice in the list, so strings come up most.
    const int count = int(random() % 8);
    for (int i = 0; i < count; ++i) {
        static const int types[] = {0, 1, 1, 2, 3, 4, 5, 6, 7, 10};
        int type = types[random() % std::size(types)];
        // Objects stop nesting at depth 5, keeping every generated tree inside the 64-level limit.
        if (type == 0 && depth >= 5)
            type = 1;
        out += char(type);
        out += generatedKey(random) + '\0';
        switch (type) {
        case 0: appendBinaryObject(out, random, depth + 1); break;
        case 1: out += generatedKey(random) + "-value" + '\0'; break;
        // A widestring of "h", U+00E9 and its zero unit, 6 bytes in all.
        case 5: out += QByteArray("h\0\xE9\0\0\0", 6); break;
        // Fixed-size values repeat one random byte: 8 bytes for types 7 and 10, 4 bytes for types
        // 2, 3, 4 and 6.
        case 7: case 10: out += QByteArray(8, char(random() & 0xff)); break;
        default: out += QByteArray(4, char(random() & 0xff)); break;
        }
    }
    out += char(8);
}

QString generatedText(std::mt19937& random, int depth)
{
    static const char* const keys[] = {"\"name\"", "\"Name\"", "\"a\\\"b\"", "\"0\"", "\"esc\\n\\t\\\\\"", "\"\""};
    static const char* const noise[] = {" ", "\n", "\t", "// note\n", "[$OSX]", "word", "/", "{"};
    QString text;
    const int count = int(random() % 8);
    for (int i = 0; i < count; ++i) {
        text += QLatin1String(noise[random() % std::size(noise)]);
        text += QLatin1String(keys[random() % std::size(keys)]);
        // Only whitespace, one of the first three noise entries, separates a key from what follows
        // it.
        text += QLatin1String(noise[random() % 3]);
        // While depth is below 5, one entry in three nests a block. Otherwise seven in eight get a
        // value, and the rest leave a key without one.
        if (depth < 5 && random() % 3 == 0)
            text += QStringLiteral("{") + generatedText(random, depth + 1) + QStringLiteral("}");
        else if (random() % 8 != 0)
            text += QLatin1String(keys[random() % std::size(keys)]);
    }
    return text;
}

// The counts the snapshot takes, on the tree as before.
std::variant<int, QString> schemaCountOnTree(const QByteArray& data)
{
    try {
        // Builds the whole tree first, so damaged data gives the parser's own message.
        return countAchievementsOfSchema(parseBinaryKeyValues(data));
    } catch (const FormatError& error) {
        return error.message();
    }
}

std::variant<int, QString> schemaCountStreamed(const QByteArray& data)
{
    // countAchievementsInSchema works straight from the bytes; its number or message must match
    // the tree's.
    try {
        return countAchievementsInSchema(data);
    } catch (const FormatError& error) {
        return error.message();
    }
}

// Counts the entries of each stat's AchievementTimes map under "cache", whatever their value
// types. Gives nullopt when the data does not parse or has no "cache" map; countRecordedUnlocks
// must match all of this.
std::optional<int> unlockCountOnTree(const QByteArray& data)
{
    std::optional<KeyValueMap> root;
    try {
        root = parseBinaryKeyValues(data);
    } catch (const FormatError&) {
        return std::nullopt;
    }
    const KeyValueMap* cache = root->findMap(QStringLiteral("cache"));
    if (!cache)
        return std::nullopt;
    int count = 0;
    for (const auto& [statId, stat] : *cache) {
        const KeyValueMap* statMap = stat.asMap();
        if (const KeyValueMap* times = statMap ? statMap->findMap(QStringLiteral("AchievementTimes")) : nullptr)
            count += int(times->size());
    }
    return count;
}

// A schema- or stats-shaped object: at each depth the key that file's path expects is
// the likeliest, so whole paths occur, while repeated keys, other types on the path and
// malformed keys come now and then.
void appendShapedObject(QByteArray& out, std::mt19937& random, int depth, const std::vector<QByteArray>& path)
{
    static const char* const others[] = {"0", "1", "name", "stats", "bits", "cache", "AchievementTimes", "x"};
    const int count = int(random() % 5);
    for (int i = 0; i < count; ++i) {
        QByteArray key;
        // While depth is within the path, six in ten keys follow it, three in ten come from
        // others, and one in ten is malformed UTF-8. An empty path element becomes a digit from 0
        // to 3.
        const unsigned pick = random() % 10;
        if (pick < 6 && size_t(depth) < path.size())
            key = path[size_t(depth)].isEmpty() ? QByteArray::number(int(random() % 4)) : path[size_t(depth)];
        else if (pick < 9)
            key = others[random() % std::size(others)];
        else
            key = QByteArray("k\xC3(\xFF", 4);
        // Below depth 6, three in four entries are objects. The rest are a string (type 1) or a
        // 4-byte int32 (type 2).
        const int type = depth < 6 && random() % 4 != 0 ? 0 : 1 + int(random() % 2);
        out += char(type);
        out += key + '\0';
        if (type == 0)
            appendShapedObject(out, random, depth + 1, path);
        else if (type == 1)
            out += QByteArray("v") + '\0';
        else
            out += QByteArray(4, char(random() & 0xff));
    }
    out += char(8);
}

void expectSameCounts(const QByteArray& data, const std::string& what)
{
    // The schema count (number or message) and the optional unlock count must both match.
    const auto streamed = schemaCountStreamed(data);
    const auto onTree = schemaCountOnTree(data);
    EXPECT_TRUE(streamed == onTree) << what << " schema count";
    EXPECT_EQ(countRecordedUnlocks(data), unlockCountOnTree(data)) << what << " unlock count";
}

} // namespace

TEST(KeyValuesDifferential, StreamedCountsMatchTheCountsOnTheTree)
{
    // Empty entries stand for a small number.
    const std::vector<QByteArray> schemaPath = {"440", "stats", "", "bits", "", "name"};
    const std::vector<QByteArray> statsPath = {"cache", "", "AchievementTimes", ""};
    // A fixed seed makes every round repeatable, so the round and cut named in a failure locate
    // the input.
    std::mt19937 random(1216);
    for (int round = 0; round < 80; ++round) {
        QByteArray data;
        // Odd rounds build schema-shaped data, even rounds stats-shaped data.
        appendShapedObject(data, random, 0, round % 2 ? schemaPath : statsPath);
        expectSameCounts(data, "round " + std::to_string(round));
        // Prefixes cut every 1 to 17 bytes, landing inside keys, inside values and between
        // entries.
        for (qsizetype cut = 0; cut < data.size(); cut += 1 + qsizetype(random() % 17))
            expectSameCounts(data.left(cut), "round " + std::to_string(round) + " cut at " + std::to_string(cut));
        QByteArray changed = data;
        // data is never empty, since the end byte is always written, so the modulo is defined. The
        // new byte, 0 to 11, takes in every type byte, the end byte 8 and the unknown types 9 and
        // 11.
        changed[qsizetype(random() % size_t(data.size()))] = char(random() % 12);
        expectSameCounts(changed, "round " + std::to_string(round) + " with a changed byte");
    }
    // Some real schemas hold no achievements; together they hold many.
    int achievements = 0;
    for (const QString& path : test::realSteamFilesUnder(QStringLiteral("schema-bin"))) {
        const QByteArray data = test::readFileBytes(path);
        expectSameCounts(data, path.toStdString());
        // Paths containing Schema_ are schemas; the rest are stats files and must yield an unlock
        // count.
        if (path.contains(QStringLiteral("Schema_")))
            achievements += countAchievementsInSchema(data);
        else
            EXPECT_TRUE(countRecordedUnlocks(data).has_value()) << path.toStdString();
    }
    // A total above 400 shows the streamed counter finds achievements in real files rather than
    // zero everywhere.
    EXPECT_GT(achievements, 400);
}

TEST(KeyValuesDifferential, BinaryMatchesTheReferenceOnGeneratedAndDamagedFiles)
{
    std::mt19937 random(20261216);
    for (int round = 0; round < 300; ++round) {
        QByteArray data;
        // Wraps the generated body in an object named "root"; the second end byte then closes the
        // outer map.
        data += char(0);
        data += QByteArray("root") + '\0';
        appendBinaryObject(data, random, 1);
        data += char(8);
        expectSameBinaryLargeAndSmall(data, "round " + std::to_string(round));
        // Every way Steam's half-written file can end, and one changed byte.
        for (qsizetype cut = 0; cut < data.size(); cut += 1 + qsizetype(random() % 7))
            expectSameBinaryLargeAndSmall(data.left(cut), "round " + std::to_string(round) + " cut at " + std::to_string(cut));
        QByteArray changed = data;
        changed[qsizetype(random() % size_t(data.size()))] = char(random() % 12);
        expectSameBinaryLargeAndSmall(changed, "round " + std::to_string(round) + " with a changed byte");
    }
}

TEST(KeyValuesDifferential, TextMatchesTheReferenceOnGeneratedAndDamagedFiles)
{
    std::mt19937 random(61216202);
    for (int round = 0; round < 100; ++round) {
        const QString text = generatedText(random, 0);
        expectSameText(text, "round " + std::to_string(round));
        // Prefixes cut every 1 to 61 characters, landing inside keys, escapes, comments and
        // blocks.
        for (qsizetype cut = 0; cut < text.size(); cut += 1 + qsizetype(random() % 61))
            expectSameText(text.left(cut), "round " + std::to_string(round) + " cut at " + std::to_string(cut));
    }
    // Large texts are built another way than small ones: one of many generated pieces
    // that read on their own, each in a block of its own, so the whole text reads too.
    QString large;
    while (large.size() < 80 * 1024) {
        const QString piece = generatedText(random, 0);
        // Only pieces the reference reads without error are kept. The assert below checks that the
        // whole text reads too.
        if (std::holds_alternative<KeyValueMap>(referenceText(piece)))
            large += QStringLiteral("\"piece\" {") + piece + QStringLiteral("}\n");
    }
    ASSERT_TRUE(std::holds_alternative<KeyValueMap>(referenceText(large)));
    expectSameText(large, "large text");
    for (int cut = 0; cut < 20; ++cut) {
        // Cuts land at 64 KiB or beyond, so each prefix is still large.
        const qsizetype at = 64 * 1024 + qsizetype(random() % size_t(large.size() - 64 * 1024));
        expectSameText(large.left(at), "large text cut at " + std::to_string(at));
    }
}

TEST(KeyValuesDifferential, ManyDistinctKeysReadAlike)
{
    // More distinct keys than the readers remember as shared ones, repeated in a second object.
    QByteArray binary = QByteArray("\0root\0", 6);
    QString text = QStringLiteral("\"root\" {");
    for (int copy = 0; copy < 2; ++copy) {
        binary += QByteArray(1, '\0') + "copy" + QByteArray::number(copy) + '\0';
        text += QStringLiteral("\"copy%1\" {").arg(copy);
        for (int key = 0; key < 8500; ++key) {
            // Each entry is type 1, with key keyN and the copy number as its value.
            binary += QByteArray(1, '\1') + "key" + QByteArray::number(key) + '\0' + QByteArray::number(copy) + '\0';
            text += QStringLiteral("\"key%1\" \"%2\"\n").arg(key).arg(copy);
        }
        binary += char(8);
        text += QLatin1Char('}');
    }
    // The last two end bytes close "root" and the outer map.
    binary += QByteArray(2, char(8));
    text += QLatin1Char('}');
    expectSameBinary(binary, "8,500 keys");
    expectSameText(text, "8,500 keys");
    const KeyValueMap root = parseBinaryKeyValues(binary);
    // All 8,500 keys of the second copy survive, each repeating a key from the first copy.
    EXPECT_EQ(root.findMap(QStringLiteral("root"))->findMap(QStringLiteral("copy1"))->size(), 8500);
}

TEST(KeyValuesDifferential, RealFilesReadAlike)
{
    // Every real binary file, and every real text file read as UTF-8, must give the same tree or
    // message from both readers.
    for (const QString& path : test::realSteamFilesUnder(QStringLiteral("schema-bin")))
        expectSameBinary(test::readFileBytes(path), path.toStdString());
    for (const QString& path : test::realSteamFilesUnder(QStringLiteral("vdf")))
        expectSameText(QString::fromUtf8(test::readFileBytes(path)), path.toStdString());
}
