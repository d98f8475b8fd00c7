/*
 * Tests the JSON helpers in two groups. OrderedJson builds objects and arrays that keep key
 * insertion order, writes them compactly and converts to and from Qt's JSON types. The json
 * namespace parses text into a QJsonObject and reads numbers, text and booleans from it. Most
 * tests feed table rows through one helper and check either the result or that JsonFormatError is
 * thrown.
 */
#include "app/core/JsonRead.h"
#include "app/core/OrderedJson.h"

#include <gtest/gtest.h>

using namespace kestrovin;

TEST(OrderedJson, KeepsInsertionOrderAndWritesCompactly)
{
    OrderedJson object = OrderedJson::object();
    object.insert(QStringLiteral("z"), 1)
        .insert(QStringLiteral("a"), OrderedJson::array().append(true).append(nullptr).append(2.5).append(qint64(1) << 40))
        .insert(QStringLiteral("m"), QStringLiteral("é\"\\\t\x01/"))
        .insert(QStringLiteral("z"), 2); // replaced in its first place
    EXPECT_EQ(object.toCompactJson(), QByteArray(R"({"z":2,"a":[true,null,2.5,1099511627776],"m":"é\"\\\t\u0001/"})"));
}

TEST(OrderedJson, NumbersWithoutJsonFormBecomeNullAndQtValuesRoundTrip)
{
    // NaN and infinity have no JSON form and are written as null. A whole double such as 100.0 is
    // written without a fraction, and 0.1 in its shortest form.
    EXPECT_EQ(OrderedJson(std::nan("")).toCompactJson(), "null");
    EXPECT_EQ(OrderedJson(1.0 / 0.0).toCompactJson(), "null");
    EXPECT_EQ(OrderedJson(100.0).toCompactJson(), "100");
    EXPECT_EQ(OrderedJson(0.1).toCompactJson(), "0.1");

    const QByteArray text = R"({"b":[1,2.5,"x",{"k":null}],"a":false})";
    // A QJsonObject hands its keys back sorted, so fromQt yields a before b whatever the text's
    // order. Parsing the compact output again must equal toQt of the same value.
    const OrderedJson fromQt = OrderedJson::fromQt(json::parseObject(text));
    EXPECT_EQ(fromQt.toCompactJson(), R"({"a":false,"b":[1,2.5,"x",{"k":null}]})");
    EXPECT_EQ(json::parseObject(fromQt.toCompactJson()), fromQt.toQt().toObject());
}

TEST(JsonRead, RejectsBrokenUtf8AndNonJson)
{
    struct Row {
        QByteArray text;
        bool valid;
    };
    // parseObject throws JsonFormatError for invalid UTF-8, for truncated or empty text, and for a
    // top-level value that is not an object.
    const Row rows[] = {
        {R"({"a":"é"})", true},
        {QByteArray("{\"a\":\"\xC3\"}"), false},       // cut multi-byte sequence
        {QByteArray("{\"a\":\"\xED\xA0\x80\"}"), false}, // encoded surrogate
        {QByteArray("{\"a\":\"\xC0\xAF\"}"), false},     // overlong form
        {"{\"a\":", false},
        {"", false},
        {"[1]", false}, // not an object
    };
    for (const Row& row : rows) {
        // The input goes into the failure message as hex because the invalid rows hold bytes that
        // would not print.
        if (row.valid)
            EXPECT_NO_THROW(json::parseObject(row.text)) << row.text.toHex().constData();
        else
            EXPECT_THROW(json::parseObject(row.text), JsonFormatError) << row.text.toHex().constData();
    }
}

TEST(JsonRead, IntegerTruncationAndRangeChecks)
{
    struct Row {
        double value;
        std::optional<qint64> expected;
    };
    // truncateToInteger drops the fraction toward zero (7.9→7, -7.9→-7, -0.5→0) and throws outside
    // [min, max]. 2^53 still converts exactly, while 9223372036854775808.0 is 2^63, one past the
    // qint64 maximum, so it throws.
    const Row rows[] = {
        {7.9, 7}, {-7.9, -7}, {0.0, 0}, {-0.5, 0}, {9007199254740992.0, 9007199254740992},
        {1e300, std::nullopt}, {-1e300, std::nullopt}, {9223372036854775808.0, std::nullopt},
    };
    for (const Row& row : rows) {
        const QString key = QStringLiteral("n");
        if (row.expected)
            EXPECT_EQ(json::truncateToInteger(row.value, std::numeric_limits<qint64>::min(),
                                              std::numeric_limits<qint64>::max(), key),
                      *row.expected)
                << row.value;
        else
            EXPECT_THROW(json::truncateToInteger(row.value, std::numeric_limits<qint64>::min(),
                                                 std::numeric_limits<qint64>::max(), key),
                         JsonFormatError)
                << row.value;
    }
    // The bounds are the caller's: 300 fits qint64 but not [0, 255], so it throws.
    EXPECT_THROW(json::truncateToInteger(300.0, 0, 255, QStringLiteral("n")), JsonFormatError);
}

TEST(JsonRead, ClampedIntegersHoldAtTheBounds)
{
    struct Row {
        double value;
        qint64 expected;
    };
    // clampToInteger truncates the same way but pins out-of-range values, infinities included, to
    // the nearest bound instead of throwing. Only NaN, which has no nearest bound, throws.
    const Row rows[] = {
        {7.9, 7}, {-7.9, -7}, {300.0, 255}, {-300.0, -256}, {1e300, 255}, {1.0 / 0.0, 255}, {-1.0 / 0.0, -256},
    };
    for (const Row& row : rows)
        EXPECT_EQ(json::clampToInteger(row.value, -256, 255, QStringLiteral("n")), row.expected) << row.value;
    EXPECT_THROW(json::clampToInteger(std::nan(""), -256, 255, QStringLiteral("n")), JsonFormatError);
    const QJsonObject object = json::parseObject(R"({"big": 1e300, "text": "1"})");
    // optionalClampedIntegerOf takes its bounds from the target type, so 1e300 becomes INT_MAX. A
    // missing key gives nullopt, and a string holding digits throws instead of being parsed.
    EXPECT_EQ(json::optionalClampedIntegerOf<int>(object, QStringLiteral("big")), std::numeric_limits<int>::max());
    EXPECT_EQ(json::optionalClampedIntegerOf<int>(object, QStringLiteral("none")), std::nullopt);
    EXPECT_THROW(json::optionalClampedIntegerOf<int>(object, QStringLiteral("text")), JsonFormatError);
}

TEST(JsonRead, LenientReadsOfDocumentsFromOutside)
{
    const QJsonObject object = json::parseObject(R"({"a": null, "b": 5, "t": true, "f": false, "s": "true",
        "n": 570.0, "r": 1.5, "l": [1, "x"], "o": {"k": 1}})");
    // presentKey returns the first key only when it holds a non-null value, otherwise the second,
    // even if the second is absent too.
    EXPECT_EQ(json::presentKey(object, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(json::presentKey(object, QStringLiteral("b"), QStringLiteral("t")), QStringLiteral("b"));
    EXPECT_EQ(json::presentKey(object, QStringLiteral("x"), QStringLiteral("y")), QStringLiteral("y"));

    struct Row {
        const char* key;
        std::optional<QString> text;
        bool exactlyTrue;
        bool exactlyFalse;
    };
    // optionalText gives nullopt for null or missing, a string as it is, a number in shortest form
    // (570.0 → "570"), and arrays and objects as compact JSON. isExactlyTrue and isExactlyFalse
    // accept only real booleans, so the string "true" counts as neither.
    const Row rows[] = {
        {"a", std::nullopt, false, false}, {"missing", std::nullopt, false, false}, {"b", "5", false, false},
        {"t", "true", true, false},        {"f", "false", false, true},             {"s", "true", false, false},
        {"n", "570", false, false},        {"r", "1.5", false, false},              {"l", R"([1,"x"])", false, false},
        {"o", R"({"k":1})", false, false},
    };
    for (const Row& row : rows) {
        const QString key = QString::fromLatin1(row.key);
        EXPECT_EQ(json::optionalText(object, key), row.text) << row.key;
        EXPECT_EQ(json::isExactlyTrue(json::optionalValue(object, key)), row.exactlyTrue) << row.key;
        EXPECT_EQ(json::isExactlyFalse(json::optionalValue(object, key)), row.exactlyFalse) << row.key;
    }
}
