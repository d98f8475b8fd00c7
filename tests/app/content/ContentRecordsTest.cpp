/*
 * Tests reading and writing content records as JSON. They cover tag wire names and spoiler-level
 * parsing, the content index reader's defaults, fallbacks, type errors and number saturation, and
 * the writer's fixed key order with a round trip. They also cover the achievement tag and
 * verification rules, hint presence, game content with repeated achievement names, and document
 * decoding. Most tests feed table rows through a reader and attach the input JSON to each failed
 * expectation, so the failing row is visible.
 */
#include "app/content/AchievementContent.h"
#include "app/content/ContentEnumNames.h"
#include "app/content/ContentIndex.h"
#include "app/content/GameContent.h"
#include "app/core/JsonRead.h"

#include <gtest/gtest.h>

using namespace kestrovin;

namespace kestrovin {
// These overloads sit in the enums' namespace so gtest finds them by argument-dependent lookup and
// prints enumText names in failure messages.
void PrintTo(AchievementTag tag, std::ostream* out) { *out << enumText(tag).toStdString(); }
void PrintTo(SpoilerLevel level, std::ostream* out) { *out << enumText(level).toStdString(); }
} // namespace kestrovin

namespace {

// Throws JsonFormatError for anything that is not one well-formed JSON object, as the last test
// checks.
QJsonObject object(const char* json)
{
    return json::parseObject(QByteArray(json));
}

using Tags = QList<AchievementTag>;
using TagSet = QSet<AchievementTag>;
constexpr auto missable = AchievementTag::missable;
constexpr auto ngPlus = AchievementTag::ngPlus;
constexpr auto grind = AchievementTag::grind;
constexpr auto story = AchievementTag::storyGuaranteed;

// One case: the input JSON, the expected tags in order, and the expected set of unverified tags.
struct TagRow {
    const char* json;
    Tags tags;
    TagSet unverified;
};

// Taking the array by reference keeps its size, so each test passes its table directly.
template<size_t N>
void expectTags(const TagRow (&rows)[N])
{
    for (const TagRow& row : rows) {
        const AchievementContent content = achievementContentFromJson(object(row.json));
        EXPECT_EQ(content.tags, row.tags) << row.json;
        EXPECT_EQ(content.unverifiedTags, row.unverified) << row.json;
    }
}

} // namespace

TEST(ContentTags, WireNamesMatchExactly)
{
    struct Row {
        QString text;
        std::optional<AchievementTag> tag;
    };
    // Wire names are exact snake_case strings, so camelCase spellings, other capitalisation,
    // leading spaces and the empty string all give nullopt.
    const Row rows[] = {
        {"missable", missable}, {"ng_plus", ngPlus}, {"dlc", AchievementTag::dlc}, {"online", AchievementTag::online},
        {"coop", AchievementTag::coop}, {"grind", grind}, {"story_guaranteed", story},
        {"ngPlus", std::nullopt}, {"storyGuaranteed", std::nullopt}, {"Missable", std::nullopt},
        {" missable", std::nullopt}, {"", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(tagByWireName(row.text), row.tag) << row.text.toStdString();
    // Every enum value must survive a round trip through its wire name.
    for (const AchievementTag tag : enumValues<AchievementTag>())
        EXPECT_EQ(tagByWireName(tagWireName(tag)), tag);
    // enumText uses the Type.value form, which is not the wire name.
    EXPECT_EQ(enumText(AchievementTag::storyGuaranteed), QStringLiteral("AchievementTag.storyGuaranteed"));
}

TEST(ContentTags, SpoilerLevelsIgnoreCase)
{
    struct Row {
        std::optional<QString> text;
        SpoilerLevel level;
    };
    // Case is ignored and "High" also maps to heavy. Unknown words, surrounding spaces and an
    // absent value all fall back to none.
    const Row rows[] = {
        {"light", SpoilerLevel::light}, {"LIGHT", SpoilerLevel::light}, {"heavy", SpoilerLevel::heavy},
        {"High", SpoilerLevel::heavy}, {"none", SpoilerLevel::none}, {"medium", SpoilerLevel::none},
        {" light", SpoilerLevel::none}, {std::nullopt, SpoilerLevel::none},
    };
    for (const Row& row : rows)
        EXPECT_EQ(parseSpoilerLevel(row.text), row.level) << row.text.value_or("<absent>").toStdString();
    EXPECT_EQ(enumText(SpoilerLevel::heavy), QStringLiteral("SpoilerLevel.heavy"));
}

TEST(ContentIndexReader, ReadsEntriesWithDefaultsAndFallbacks)
{
    // No version key gives version 1. The non-object items 5, "text" and null are skipped, so four
    // entries remain, including the one read from an empty object.
    const ContentIndex index = contentIndexFromJson(object(R"({
        "games": [
            {"appId": 570.9, "coverageStatus": "complete", "hash": "h1", "hasHints": true,
             "missableCount": 3.7, "hintsCount": 12},
            5, "text", null,
            {"appId": 10, "status": "partial"},
            {"appId": 20, "coverageStatus": null, "status": "from-status", "hash": null},
            {}
        ]})"));
    EXPECT_EQ(index.version, 1);
    ASSERT_EQ(index.games.size(), 4);
    // Fractions truncate toward zero: 570.9 becomes 570 and 3.7 becomes 3.
    EXPECT_EQ(index.games[0], (ContentIndexEntry{570, "complete", "h1", true, 3, 12}));
    EXPECT_EQ(index.games[1], (ContentIndexEntry{10, "partial", "", false, 0, 0}));
    // A null coverageStatus falls back to "status", and a null hash reads as empty text.
    EXPECT_EQ(index.games[2], (ContentIndexEntry{20, "from-status", "", false, 0, 0}));
    // An empty object still yields an entry, with app id 0 and status "draft".
    EXPECT_EQ(index.games[3], (ContentIndexEntry{0, "draft", "", false, 0, 0}));
}

TEST(ContentIndexReader, GamesThatAreNoListGiveNoEntries)
{
    // A games value that is an object, a string or missing gives no entries, but the version is
    // still read.
    for (const char* json : {R"({"version": 4, "games": {"a": {"appId": 1}}})", R"({"version": 4, "games": "x"})",
                             R"({"version": 4})"}) {
        const ContentIndex index = contentIndexFromJson(object(json));
        EXPECT_EQ(index.version, 4) << json;
        EXPECT_TRUE(index.games.isEmpty()) << json;
    }
}

TEST(ContentIndexReader, WrongTypesRefuseTheWholeIndex)
{
    // One field of the wrong type rejects the whole index, even when other entries are valid. A
    // wrong-typed coverageStatus throws rather than falling back to a valid status, unlike null,
    // which does fall back.
    const char* cases[] = {
        R"({"version": "2", "games": []})",
        R"({"games": [{"appId": 1}, {"appId": 2, "hash": 5}]})",
        R"({"games": [{"appId": "570"}]})",
        R"({"games": [{"coverageStatus": 1}]})",
        R"({"games": [{"coverageStatus": 1, "status": "ok"}]})",
        R"({"games": [{"hasHints": "true"}]})",
        R"({"games": [{"missableCount": true}]})",
        R"({"games": [{"hintsCount": []}]})",
    };
    for (const char* json : cases)
        EXPECT_THROW(contentIndexFromJson(object(json)), JsonFormatError) << json;
}

TEST(ContentIndexReader, HugeNumbersSaturate)
{
    // Out-of-range numbers clamp: 1e300 becomes the int maximum and -1e300 the int minimum.
    const ContentIndex index = contentIndexFromJson(object(R"({"version": 1e300, "games": [{"appId": -1e300}]})"));
    EXPECT_EQ(index.version, std::numeric_limits<int>::max());
    EXPECT_EQ(index.games.at(0).appId, std::numeric_limits<int>::min());
}

TEST(ContentIndexWriter, WritesKeysInOrderAndReadsBack)
{
    // The quote inside the hash checks that string escaping survives the round trip.
    const ContentIndex index{3, {{570, "complete", "a\"b", true, 2, 5}, {10, "draft", "", false, 0, 0}}};
    const QByteArray json = contentIndexToJson(index);
    // Output is compact, with keys in a fixed order: version then games, and each entry from appId
    // to hintsCount.
    EXPECT_EQ(json, QByteArray(R"({"version":3,"games":[)"
                               R"({"appId":570,"coverageStatus":"complete","hash":"a\"b","hasHints":true,"missableCount":2,"hintsCount":5},)"
                               R"({"appId":10,"coverageStatus":"draft","hash":"","hasHints":false,"missableCount":0,"hintsCount":0}]})"));
    EXPECT_EQ(contentIndexFromJson(json::parseObject(json)), index);
}

TEST(AchievementContentReader, CollectsTagsFromListObjectAndFlags)
{
    // Tags come from a list of names, from an object whose values are the boolean true, and from
    // top-level flags given as true or as {"value": true}. Strings and numbers never count as
    // true, a tags value that is plain text is ignored, and results follow tag order, so
    // story_guaranteed listed first still comes after missable.
    const TagRow rows[] = {
        // Unknown names are ignored, and the list is kept in tag order without duplicates.
        {R"({"apiName": "A", "tags": ["story_guaranteed", "missable", "storyGuaranteed", "missable", 3, null]})",
         {missable, story}, {}},
        {R"({"apiName": "A", "tags": ["nothing", "known"], "ng_plus": {"value": true}})", {ngPlus}, {}},
        {R"({"apiName": "A", "tags": {"grind": true, "dlc": false, "coop": "true", "online": 1, "ngPlus": true}})",
         {grind}, {}},
        {R"({"apiName": "A", "tags": "missable"})", {}, {}},
        {R"({"apiName": "A", "missable": true, "story_guaranteed": {"value": true}})", {missable, story}, {}},
        {R"({"apiName": "A", "missable": "true", "ngPlus": 1, "story_guaranteed": {"value": "yes"}})", {}, {}},
        {R"({"apiName": "A", "ngPlus": {"value": true}})", {ngPlus}, {}},
        // Either spelling of the new-game-plus flag adds the tag; neither takes it away.
        {R"({"apiName": "A", "ngPlus": false, "ng_plus": true})", {ngPlus}, {}},
        {R"({"apiName": "A", "ngPlus": true, "ng_plus": false})", {ngPlus}, {}},
        {R"({"apiName": "A", "tags": ["ng_plus"], "ngPlus": false})", {ngPlus}, {}},
    };
    expectTags(rows);
}

TEST(AchievementContentReader, MarksOnlyMissableAndNgPlusUnverified)
{
    // Only tags that are present can be unverified. A boolean false from the tag's object, from
    // missable_verified or ng_plus_verified, or from a top-level verified marks missable and
    // new-game-plus. A null or string value does not, and story_guaranteed is never marked. For
    // new-game-plus, a false verified inside the snake_case object alone has no effect, while one
    // inside the camelCase object does.
    const TagRow rows[] = {
        {R"({"apiName": "A", "missable": {"value": true, "verified": false}})", {missable}, {missable}},
        {R"({"apiName": "A", "missable": {"value": true, "verified": true}})", {missable}, {}},
        {R"({"apiName": "A", "missable": {"value": true, "verified": null}})", {missable}, {}},
        {R"({"apiName": "A", "tags": ["missable"], "missable_verified": false})", {missable}, {missable}},
        {R"({"apiName": "A", "missable_verified": false})", {}, {}},
        {R"({"apiName": "A", "tags": ["missable", "grind"], "verified": false})", {missable, grind}, {missable}},
        {R"({"apiName": "A", "tags": ["missable", "ng_plus", "dlc"], "verified": false})", {missable, ngPlus, AchievementTag::dlc},
         {missable, ngPlus}},
        {R"({"apiName": "A", "tags": ["missable"], "verified": "false"})", {missable}, {}},
        {R"({"apiName": "A", "ng_plus": {"value": true, "verified": false}})", {ngPlus}, {}},
        {R"({"apiName": "A", "ng_plus": {"value": true, "verified": false}, "ng_plus_verified": false})", {ngPlus}, {ngPlus}},
        {R"({"apiName": "A", "ng_plus": true, "ngPlus": {"value": false, "verified": false}})", {ngPlus}, {ngPlus}},
        {R"({"apiName": "A", "tags": ["story_guaranteed"], "verified": false, "story_guaranteed": {"value": true, "verified": false}})",
         {story}, {}},
    };
    expectTags(rows);
}

TEST(AchievementContentReader, ReadsNotesHintAndDescriptionFlag)
{
    // Notes are taken from "note", the hint from snake_case keys, and "HIGH" maps to heavy.
    const AchievementContent full = achievementContentFromJson(object(R"({
        "apiName": "ACH_WIN", "note": "from note", "short_hint": "Go left", "fullGuide": "All of it",
        "spoiler_level": "HIGH", "descriptionSelfExplanatory": true})"));
    EXPECT_EQ(full.apiName, QStringLiteral("ACH_WIN"));
    EXPECT_EQ(full.notes, QStringLiteral("from note"));
    EXPECT_EQ(full.hint, (AchievementHint{"Go left", "All of it", SpoilerLevel::heavy}));
    EXPECT_TRUE(full.descriptionSelfExplanatory);

    // camelCase keys win over snake_case ones. A non-string note such as 42 becomes the text "42",
    // and descriptionSelfExplanatory counts only as a real boolean, not the string "true".
    const AchievementContent preferred = achievementContentFromJson(object(R"({
        "apiName": "X", "notes": 42, "note": "ignored", "shortHint": "camel", "short_hint": "snake",
        "spoilerLevel": "light", "spoiler_level": "heavy", "descriptionSelfExplanatory": "true"})"));
    EXPECT_EQ(preferred.notes, QStringLiteral("42"));
    EXPECT_EQ(preferred.hint, (AchievementHint{"camel", std::nullopt, SpoilerLevel::light}));
    EXPECT_FALSE(preferred.descriptionSelfExplanatory);

    // A null note gives no notes, and no hint keys gives no hint.
    const AchievementContent bare = achievementContentFromJson(object(R"({"apiName": "Y", "notes": null})"));
    EXPECT_EQ(bare.notes, std::nullopt);
    EXPECT_EQ(bare.hint, std::nullopt);
}

TEST(AchievementHintReader, ExistsOnlyWithSomeText)
{
    struct Row {
        const char* json;
        std::optional<AchievementHint> hint;
    };
    // A hint exists only if the short hint or the full guide has non-empty text. Once one does, an
    // empty short hint is kept as "". A null shortHint falls back to short_hint, scalars become
    // text, and a numeric spoiler level reads as none.
    const Row rows[] = {
        {R"({"shortHint": ""})", std::nullopt},
        {R"({"shortHint": "", "fullGuide": ""})", std::nullopt},
        {R"({"shortHint": null, "short_hint": "", "spoilerLevel": "heavy"})", std::nullopt},
        {R"({"fullGuide": "Walk", "spoiler_level": "HIGH"})", AchievementHint{std::nullopt, "Walk", SpoilerLevel::heavy}},
        {R"({"shortHint": "", "full_guide": "Walk"})", AchievementHint{"", "Walk", SpoilerLevel::none}},
        {R"({"shortHint": 7, "spoilerLevel": 3})", AchievementHint{"7", std::nullopt, SpoilerLevel::none}},
        {R"({"shortHint": true, "fullGuide": 1.5})", AchievementHint{"true", "1.5", SpoilerLevel::none}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(achievementHintFromJson(object(row.json)), row.hint) << row.json;
}

TEST(GameContentReader, KeepsFirstPositionAndLaterContentOfARepeatedName)
{
    // The repeated name B keeps its first position but takes the later entry's content, giving two
    // achievements: B with the dlc tag and "later" notes, then A.
    const GameContent game = gameContentFromJson(object(R"({
        "appId": 570.9, "gameName": "Dota", "status": "partial",
        "achievements": [
            {"apiName": "B", "tags": ["grind"]},
            {"apiName": "A", "missable": true},
            {"apiName": "B", "tags": ["dlc"], "notes": "later"}
        ]})"));
    EXPECT_EQ(game.appId(), 570);
    EXPECT_EQ(game.name(), QStringLiteral("Dota"));
    EXPECT_EQ(game.coverageStatus(), QStringLiteral("partial"));
    ASSERT_EQ(game.achievements().size(), 2);
    EXPECT_EQ(game.achievements()[0].apiName, QStringLiteral("B"));
    EXPECT_EQ(game.achievements()[0].tags, Tags{AchievementTag::dlc});
    EXPECT_EQ(game.achievements()[0].notes, QStringLiteral("later"));
    EXPECT_EQ(game.achievements()[1].apiName, QStringLiteral("A"));
    ASSERT_NE(game.achievement(QStringLiteral("A")), nullptr);
    EXPECT_EQ(game.achievement(QStringLiteral("A"))->tags, Tags{missable});
    // achievement() returns a pointer into the achievements list itself, not a copy.
    EXPECT_EQ(game.achievement(QStringLiteral("B")), &game.achievements()[0]);
    EXPECT_EQ(game.achievement(QStringLiteral("C")), nullptr);
}

TEST(GameContentReader, DefaultsAndTextForms)
{
    const GameContent empty = gameContentFromJson(object("{}"));
    // An empty document defaults to app id 0, an empty name and status "draft".
    EXPECT_EQ(empty, GameContent(0, "", "draft", {}));

    // "name" wins over "gameName", non-string values become text, and null achievements give an
    // empty list.
    const GameContent named = gameContentFromJson(object(R"({"name": 99, "gameName": "ignored", "coverageStatus": true,
                                                              "achievements": null})"));
    EXPECT_EQ(named.name(), QStringLiteral("99"));
    EXPECT_EQ(named.coverageStatus(), QStringLiteral("true"));
    EXPECT_TRUE(named.achievements().isEmpty());
}

TEST(GameContentReader, MalformedDocumentsAreRefused)
{
    // Unlike the index reader, which skips bad items, this reader throws on an achievements value
    // that is not a list, on any non-object item, on a missing, null or non-string apiName, and on
    // a string appId.
    const char* cases[] = {
        R"({"achievements": {"A": {"apiName": "A"}}})",
        R"({"achievements": [{"apiName": "A"}, "B"]})",
        R"({"achievements": [{"apiName": "A"}, null]})",
        R"({"achievements": [{"tags": ["missable"]}]})",
        R"({"achievements": [{"apiName": null}]})",
        R"({"achievements": [{"apiName": 5}]})",
        R"({"appId": "570", "achievements": []})",
    };
    for (const char* json : cases)
        EXPECT_THROW(gameContentFromJson(object(json)), JsonFormatError) << json;
}

TEST(ContentDocuments, DecodingRefusesBadUtf8AndNonObjects)
{
    // Invalid UTF-8, top-level values that are not objects, truncated JSON and empty input must
    // all throw.
    const QByteArray cases[] = {
        QByteArray("{\"a\": \"\xC0\xAF\"}"),       // overlong
        QByteArray("{\"a\": \"\xED\xA0\x80\"}"),   // surrogate
        QByteArray("{\"a\": \"\xE2\x82\"}"),       // cut short
        QByteArray("{\"a\": \"\xFF\"}"),
        QByteArray("[1, 2]"),
        QByteArray("\"text\""),
        QByteArray("{\"a\": 1"),
        QByteArray(""),
    };
    for (const QByteArray& bytes : cases)
        EXPECT_THROW(json::parseObject(bytes), JsonFormatError) << bytes.toHex().toStdString();
    // A valid three-byte UTF-8 sequence decodes to the single character the test compares against.
    EXPECT_EQ(json::parseObject("{\"a\": \"\xE2\x86\x92\"}").value("a").toString(), QString(QChar(0x2192)));
}
