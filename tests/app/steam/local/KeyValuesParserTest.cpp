/*
 * Pins the text VDF and binary KeyValues parsers to tables of inputs, each expecting a tree or an
 * exact error message. Other tests cover the 64-level nesting limit, first-insertion order when
 * keys repeat, and the warning tryParseTextVdf logs. A hand-written binary file covers every value
 * type, and a further test keeps byte order marks. parseText and parseBinary fold each parse into
 * an Outcome, and expectOutcomes compares it with the table's expected side.
 */
#include "app/core/AppLog.h"
#include "app/steam/local/BinaryKeyValuesParser.h"
#include "app/steam/local/FormatError.h"
#include "app/steam/local/TextVdfParser.h"
#include "tests/app/steam/local/KeyValuesTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

using namespace kestrovin;
using kestrovin::test::kvMap;
using kestrovin::test::kvText;

namespace {

using Outcome = std::variant<KeyValueMap, QString>;

// Turns a parse into an Outcome, the tree or the FormatError message, so a table case can expect
// either.
Outcome parseText(const QString& text)
{
    try {
        return parseTextVdf(text);
    } catch (const FormatError& error) {
        return error.message();
    }
}

Outcome parseBinary(const QByteArray& data)
{
    try {
        return parseBinaryKeyValues(data);
    } catch (const FormatError& error) {
        return error.message();
    }
}

// Each level opens with the 6 characters "k" { . The 65th opening brace therefore ends at offset
// 65*6-1 = 389, the offset the depth error reports.
QString nestedText(int levels)
{
    QString text;
    for (int i = 0; i < levels; ++i)
        text += QStringLiteral("\"k\" { ");
    for (int i = 0; i < levels; ++i)
        text += QStringLiteral("} ");
    return text;
}

// Each level is 3 bytes: type 0, "k", zero. Then levels+1 end bytes close every level and the
// root. With 65 levels, the 65th object's body starts at byte 195, where the depth error is
// reported.
QByteArray nestedBinary(int levels)
{
    QByteArray data;
    for (int i = 0; i < levels; ++i)
        data += QByteArray("\x00k\x00", 3);
    data += QByteArray(levels + 1, '\x08');
    return data;
}

// expected holds either the tree to match or the exact error message.
template<typename Input>
struct ParseCase {
    const char* name;
    Input input;
    Outcome expected;
};

// An ASSERT inside this helper returns from the helper only. After the first case of the wrong
// kind, the rest of the table is skipped.
template<typename Input>
void expectOutcomes(const std::vector<ParseCase<Input>>& cases, Outcome (*parse)(const Input&))
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome result = parse(c.input);
        if (const auto* error = std::get_if<QString>(&c.expected)) {
            ASSERT_TRUE(std::holds_alternative<QString>(result)) << "parsed without error";
            EXPECT_EQ(std::get<QString>(result), *error);
        } else {
            ASSERT_TRUE(std::holds_alternative<KeyValueMap>(result)) << std::get<QString>(result).toStdString();
            EXPECT_EQ(std::get<KeyValueMap>(result), std::get<KeyValueMap>(c.expected));
        }
    }
}

} // namespace

TEST(TextVdfParser, ReadsTheTableOfInputs)
{
    // Offsets count from 0. "a" { fails at 5, just past the brace where the block began, even when
    // an inner block did close. An unterminated string points at its opening quote, 4; a trailing
    // backslash points at itself, 6. In "é😀" { the emoji takes two UTF-16 units, so the brace sits
    // at 6 and the block starts at 7. Escaped \r and \s give r and s.
    const std::vector<ParseCase<QString>> cases = {
        {"empty text", QString(), KeyValueMap()},
        {"later duplicate wins in first place", QStringLiteral("\"a\" \"1\"\n\"b\" \"3\"\n\"a\" \"2\""),
         kvMap({{"a", kvText("2")}, {"b", kvText("3")}})},
        {"keys are case-sensitive", QStringLiteral("\"A\" \"1\" \"a\" \"2\""),
         kvMap({{"A", kvText("1")}, {"a", kvText("2")}})},
        {"nested blocks", QStringLiteral("\"root\"\n{\n\t\"a\"\t\t\"1\"\n\t\"b\"\n\t{\n\t\t\"c\"\t\t\"d\"\n\t}\n}\n"),
         kvMap({{"root", kvMap({{"a", kvText("1")}, {"b", kvMap({{"c", kvText("d")}})}})}})},
        {"key before an unquoted word is dropped with the word", QStringLiteral("\"k\" word \"x\" \"y\""),
         kvMap({{"x", kvText("y")}})},
        {"key right before its block's brace is dropped", QStringLiteral("\"b\" { \"k\" } \"z\" \"1\""),
         kvMap({{"b", KeyValue(KeyValueMap())}, {"z", kvText("1")}})},
        {"trailing key without value", QStringLiteral("\"a\" \"1\" \"b\""), kvMap({{"a", kvText("1")}})},
        {"comments before, between and inside an entry",
         QStringLiteral("// head\n\"a\" // between key and value\n \"1\" // tail\n\"b\" \"2\"// at the end"),
         kvMap({{"a", kvText("1")}, {"b", kvText("2")}})},
        {"lone slash is a stray character", QStringLiteral("\"a\" \"1\" / \"b\" \"2\" /"),
         kvMap({{"a", kvText("1")}, {"b", kvText("2")}})},
        {"slashes inside quotes stay", QStringLiteral("\"u\" \"http://x//y\""), kvMap({{"u", kvText("http://x//y")}})},
        {"escapes", QStringLiteral("\"e\" \"a\\nb\\tc\\\"d\\\\e\\rf\\sg\""), kvMap({{"e", kvText("a\nb\tc\"d\\erfsg")}})},
        {"line breaks inside quotes are kept", QStringLiteral("\"a\" \"x\ny\""), kvMap({{"a", kvText("x\ny")}})},
        {"conditions are dropped", QStringLiteral("\"a\" \"1\" [$OSX]\n\"b\" { \"c\" \"2\" [$WIN] }"),
         kvMap({{"a", kvText("1")}, {"b", kvMap({{"c", kvText("2")}})}})},
        {"closing brace at the root is skipped", QStringLiteral("} \"a\" \"1\" }"), kvMap({{"a", kvText("1")}})},
        {"stray opening brace at the root is skipped", QStringLiteral("{ \"a\" \"1\""), kvMap({{"a", kvText("1")}})},
        {"unclosed block", QStringLiteral("\"a\" {"), QStringLiteral("vdf: unclosed block at offset 5")},
        {"unclosed inner block", QStringLiteral("\"a\" { \"b\" { }"), QStringLiteral("vdf: unclosed block at offset 5")},
        {"unterminated string", QStringLiteral("\"a\" \"bc"), QStringLiteral("vdf: unterminated quoted string at offset 4")},
        {"unterminated string after an escape", QStringLiteral("\"a\" \"b\\\"c"),
         QStringLiteral("vdf: unterminated quoted string at offset 4")},
        {"escape at the end", QStringLiteral("\"a\" \"b\\"), QStringLiteral("vdf: escape at end of input at offset 6")},
        {"offsets count UTF-16 units", QString::fromUtf8("\"\xC3\xA9\xF0\x9F\x98\x80\" {"),
         QStringLiteral("vdf: unclosed block at offset 7")},
        {"65 nested blocks", nestedText(65),
         QStringLiteral("vdf: nesting deeper than 64 at offset %1").arg(65 * 6 - 1)},
    };
    expectOutcomes(cases, &parseText);
}

TEST(TextVdfParser, KeepsFirstInsertionOrderWhenManyKeysRepeat)
{
    // Large enough that the map switches to its hash index.
    QString text;
    // Forty distinct keys k0 to k39 come first, then k3 and k39 again with new values. The size
    // stays 40, k3 keeps index 3 with the later value, and lookups are case-sensitive.
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("\"k%1\" \"%1\"\n").arg(i);
    text += QStringLiteral("\"k3\" \"last\" \"k39\" \"end\"");
    const KeyValueMap map = parseTextVdf(text);
    ASSERT_EQ(map.size(), 40);
    EXPECT_EQ(map.at(3).first, QStringLiteral("k3"));
    EXPECT_EQ(*map.findText(QStringLiteral("k3")), QStringLiteral("last"));
    EXPECT_EQ(*map.findText(QStringLiteral("k39")), QStringLiteral("end"));
    EXPECT_EQ(map.find(QStringLiteral("K3")), nullptr);
    EXPECT_EQ(map.find(QStringLiteral("absent")), nullptr);
}

TEST(TextVdfParser, TryParseLogsTheLabelledWarningAndGivesNothing)
{
    // The registration sends warnings to the capturing sink for as long as it lives.
    auto sink = std::make_shared<CapturingLogSink>();
    LogSinkRegistration registration(sink);

    EXPECT_FALSE(tryParseTextVdf(QStringLiteral("loginusers.vdf"), QStringLiteral("\"users\" {")).has_value());
    // The warning joins a "[steam]" prefix, the label and the parser's message. Offset 9 is just
    // past the brace in "users" {.
    EXPECT_EQ(sink->messages(LogLevel::warning),
              QStringList{QStringLiteral("[steam] loginusers.vdf is not parseable (mid-write?): "
                                         "vdf: unclosed block at offset 9")});

    // Cleared so the next check sees only what a successful parse logs, which is nothing.
    sink->clear();
    const auto parsed = tryParseTextVdf(QStringLiteral("appmanifest"), QStringLiteral("\"a\" \"1\""));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, kvMap({{"a", kvText("1")}}));
    EXPECT_TRUE(sink->messages().isEmpty());
}

namespace {

// Each int becomes one byte, so values up to 0xFF can be written directly.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

// Includes the terminating zero that every binary key and string needs.
QByteArray cstr(const char* text)
{
    return QByteArray(text, qsizetype(std::strlen(text)) + 1);
}


} // namespace

// Written byte by byte, independent of any writer: every value type once, then bytes
// behind the root's end that must change nothing.
TEST(BinaryKeyValuesParser, ReadsAHandWrittenFileOfEveryType)
{
    QByteArray data;
    data += bytes({0x00}) + cstr("root");
    data += bytes({0x01}) + cstr("s") + cstr("hi");
    // 0xFE FF FF FF read little-endian is the int32 -2, widened to qint64.
    data += bytes({0x02}) + cstr("i") + bytes({0xFE, 0xFF, 0xFF, 0xFF});
    data += bytes({0x03}) + cstr("f") + bytes({0x00, 0x00, 0xC0, 0x3F});          // 1.5f
    data += bytes({0x03}) + cstr("g") + bytes({0xCD, 0xCC, 0xCC, 0x3D});          // 0.1f
    data += bytes({0x04}) + cstr("p") + bytes({0x01, 0x00, 0x00, 0x00});
    data += bytes({0x05}) + cstr("w") + bytes({0x68, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0x00}); // "h" + U+1F600
    data += bytes({0x06}) + cstr("c") + bytes({0x10, 0x20, 0x30, 0x40});
    // Eight 0xFF bytes read as uint64 but stored in qint64 come out as -1.
    data += bytes({0x07}) + cstr("u") + QByteArray(8, char(0xFF));
    data += bytes({0x07}) + cstr("id") + bytes({0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x10, 0x01}); // 76561197960265729
    data += bytes({0x0A}) + cstr("l") + bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x80}); // -2^63 + 2^40
    data += bytes({0x00}) + cstr("empty") + bytes({0x08});
    // Malformed UTF-8 in both key and value: each bad sequence becomes U+FFFD, and the ( after C3
    // survives.
    data += bytes({0x01}) + QByteArray("k\xFFz", 3) + bytes({0x00}) + QByteArray("\xC3(", 2) + bytes({0x00});
    // One end byte closes "root", the other the outer map. Reading stops there, so the 0x09 behind
    // it, an unknown type, is never read.
    data += bytes({0x08, 0x08});
    data += QByteArray("\x09garbage behind the end", 23);

    const KeyValueMap root = parseBinaryKeyValues(data);
    const KeyValueMap expected = kvMap({{"root", kvMap({
                                                     {"s", kvText("hi")},
                                                     {"i", KeyValue(qint64(-2))},
                                                     {"f", KeyValue(1.5)},
                                                     {"g", KeyValue(double(0.1f))},
                                                     {"p", KeyValue(qint64(1))},
                                                     {"w", KeyValue(QString::fromUtf8("h\xF0\x9F\x98\x80"))},
                                                     {"c", KeyValue(qint64(0x40302010))},
                                                     {"u", KeyValue(qint64(-1))},
                                                     {"id", KeyValue(qint64(76561197960265729LL))},
                                                     {"l", KeyValue(qint64(-9223370937343148032LL))},
                                                     {"empty", KeyValue(KeyValueMap())},
                                                     {"k\xEF\xBF\xBDz", KeyValue(QString::fromUtf8("\xEF\xBF\xBD("))},
                                                 })}});
    EXPECT_EQ(root, expected);
    // A float32 widened to double keeps its exact value. It equals double(0.1f) and differs from
    // the double 0.1.
    EXPECT_EQ(root.findMap(QStringLiteral("root"))->find(QStringLiteral("g"))->asReal(), double(0.1f));
    EXPECT_NE(*root.findMap(QStringLiteral("root"))->find(QStringLiteral("g"))->asReal(), 0.1);
}

TEST(BinaryKeyValuesParser, FailsWithTheTableOfMessages)
{
    // 01 'a' 0 'b' 0 is 5 bytes, so the missing end is at byte 5. With a nested object closed at
    // byte 8, the root's end is missing at 9. "AchievementTimes" plus its zero is 17 bytes after
    // the type byte, so its int32 starts at 18. The key is read before the type is checked, so
    // type 9 with an unterminated key reports the key. Types 4 and 6 share the int32 message.
    const std::vector<ParseCase<QByteArray>> cases = {
        {"empty data", QByteArray(), QStringLiteral("bvdf: object not terminated at byte 0")},
        {"only the end byte", bytes({0x08}), KeyValueMap()},
        {"a NaN float32 reads into a tree equal to one holding NaN",
         bytes({0x03}) + cstr("n") + bytes({0x00, 0x00, 0xC0, 0x7F}) + bytes({0x08}),
         kvMap({{"n", KeyValue(std::numeric_limits<double>::quiet_NaN())}})},
        {"data ends inside the root", bytes({0x01}) + cstr("a") + cstr("b"),
         QStringLiteral("bvdf: object not terminated at byte 5")},
        {"data ends inside a nested object", bytes({0x00}) + cstr("r") + bytes({0x01}) + cstr("a") + cstr("b") + bytes({0x08}),
         QStringLiteral("bvdf: object not terminated at byte 9")},
        {"data ends right after a type byte", bytes({0x02}), QStringLiteral("bvdf: unterminated key at byte 1")},
        {"key without its zero byte", bytes({0x01, 'a', 'b'}), QStringLiteral("bvdf: unterminated key at byte 1")},
        {"type 9", bytes({0x09}) + cstr("k"), QStringLiteral("bvdf: unknown type 9 at byte 0")},
        {"type 11 after an entry", bytes({0x01}) + cstr("a") + cstr("b") + bytes({0x0B}) + cstr("k"),
         QStringLiteral("bvdf: unknown type 11 at byte 5")},
        {"type 255", bytes({0xFF}) + cstr("k"), QStringLiteral("bvdf: unknown type 255 at byte 0")},
        {"type 9 with an unterminated key", bytes({0x09, 'k'}), QStringLiteral("bvdf: unterminated key at byte 1")},
        {"string value", bytes({0x01}) + cstr("k") + QByteArray("ab"),
         QStringLiteral("bvdf: unterminated string value of \"k\" at byte 3")},
        {"wide string", bytes({0x05}) + cstr("k") + bytes({'a', 0x00, 'b'}),
         QStringLiteral("bvdf: unterminated widestring value of \"k\" at byte 3")},
        {"int32", bytes({0x02}) + cstr("AchievementTimes") + bytes({1, 2, 3}),
         QStringLiteral("bvdf: truncated int32 value of \"AchievementTimes\" at byte 18")},
        {"pointer", bytes({0x04}) + cstr("p"), QStringLiteral("bvdf: truncated int32 value of \"p\" at byte 3")},
        {"colour", bytes({0x06}) + cstr("c") + bytes({1}), QStringLiteral("bvdf: truncated int32 value of \"c\" at byte 3")},
        {"float32", bytes({0x03}) + cstr("f") + bytes({1, 2}),
         QStringLiteral("bvdf: truncated float32 value of \"f\" at byte 3")},
        {"uint64", bytes({0x07}) + cstr("u") + bytes({1, 2, 3, 4, 5, 6, 7}),
         QStringLiteral("bvdf: truncated uint64 value of \"u\" at byte 3")},
        {"int64", bytes({0x0A}) + cstr("l") + bytes({1, 2, 3, 4}),
         QStringLiteral("bvdf: truncated int64 value of \"l\" at byte 3")},
        {"65 nested objects", nestedBinary(65), QStringLiteral("bvdf: nesting deeper than 64 at byte %1").arg(65 * 3)},
    };
    expectOutcomes(cases, &parseBinary);
}

namespace {
// Counts how many nested "k" maps lie below the root.
int depthOf(const KeyValueMap& root)
{
    int depth = 0;
    const KeyValueMap* level = &root;
    while (const KeyValueMap* next = level->findMap(QStringLiteral("k"))) {
        level = next;
        ++depth;
    }
    return depth;
}
} // namespace

TEST(KeyValuesParsers, Accept64NestedLevelsBelowTheRoot)
{
    // 64 levels below the root is the most either parser takes; 65 fails in the tables above.
    EXPECT_EQ(depthOf(parseTextVdf(nestedText(64))), 64);
    EXPECT_EQ(depthOf(parseBinaryKeyValues(nestedBinary(64))), 64);
}

// A string that starts with U+FEFF keeps it: inside a KeyValues file it is a character
// of the text, not a mark of the file's encoding. Both tree builders are asked (a large
// input builds its tree the lean way; bytes behind the root's end make it large).
TEST(BinaryKeyValuesParser, KeepsAByteOrderMarkAtTheStartOfAString)
{
    const QByteArray bom("\xEF\xBB\xBF", 3);
    QByteArray data;
    // The BOM bytes start a key, start a value twice over, and make up the whole of a second
    // value.
    data += bytes({0x01}) + bom + cstr("key") + bom + bom + cstr("v");
    data += bytes({0x01}) + cstr("k") + bom + bytes({0x00});
    data += bytes({0x08});
    const QString feff(QChar(0xFEFF));
    KeyValueMap expected;
    expected.insert(feff + QStringLiteral("key"), KeyValue(feff + feff + QStringLiteral("v")));
    expected.insert(QStringLiteral("k"), KeyValue(feff));
    EXPECT_EQ(parseBinaryKeyValues(data), expected);
    // 128 KiB of 0x01 behind the root's end byte make the input large without being read. The
    // other tree builder must then give the same tree.
    EXPECT_EQ(parseBinaryKeyValues(data + QByteArray(128 * 1024, '\x01')), expected);
}
