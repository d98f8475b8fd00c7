/*
 * Checks how binary KeyValues achievement schemas and per-user stats files are read into
 * achievement lists, bit-name tables, unlock times and unlock counts. Small trees are built with
 * SteamFolderBuilder and encoded by toBinaryKeyValues. They feed parseAchievementSchema,
 * readSchemaBitNames, readUnlockTimes and countRecordedUnlocks, covering language fallback, hidden
 * flags, odd shapes and cut data. A last test reads real Steam files under realSteamDir() and pins
 * their counts and first entries. Where damage makes parseAchievementSchema throw FormatError,
 * readSchemaBitNames and the stats readers give an empty or absent result instead.
 */
#include "app/steam/local/AchievementSchema.h"
#include "app/steam/local/FormatError.h"
#include "app/steam/local/KeyValue.h"
#include "app/steam/local/SteamFileAccess.h"
#include "tests/app/steam/local/KeyValuesTestSupport.h"
#include "tests/support/SteamFolderBuilder.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using Builder = kestrovin::test::SteamFolderBuilder;
using kestrovin::test::realSteamDir;

namespace {

// Nests the given display node at 440/stats/1/bits/0 beside the name "ACH". Every case therefore
// reads one achievement whose API name is "ACH", and only the display part varies.
QByteArray schemaWithDisplay(Builder::Node display)
{
    return Builder::toBinaryKeyValues(Builder::map(
        {{"440", Builder::map({{"stats", Builder::map({{"1", Builder::map({{"bits", Builder::map({{"0", Builder::map({
             {"name", Builder::text("ACH")}, {"display", std::move(display)}})}})}})}})}})}}));
}

// Expects exactly one entry. On an empty list, value(0) gives a default-constructed
// SchemaAchievement, so a miscount fails the comparison rather than reading out of range.
SchemaAchievement only(const QByteArray& bytes, const QString& language = QStringLiteral("english"))
{
    const auto list = parseAchievementSchema(bytes, language);
    EXPECT_EQ(list.size(), 1);
    return list.value(0);
}

} // namespace

TEST(AchievementSchema, ReadsDisplayTextsHiddenAndIcon)
{
    using B = Builder;
    struct Case {
        const char* name;
        B::Node display;
        QString language;
        SchemaAchievement expected;
    };
    // Expected fields run: API name, display name, desc text (nullopt when absent, an empty
    // QString for an empty map), hidden, icon. Names come from the requested language, then
    // english, then the first value in the map. So german gets "Win" past "token", but "Victoire"
    // when no english exists. hidden is true only for the int32 1 or the text "1", under "hidden"
    // or "Hidden". The text "true", the text "0" and the float 1.0 all give false. An empty name,
    // or a display that is not a map, falls back to the API name.
    const Case cases[] = {
        {"language map with the Steam language",
         B::map({{"name", B::map({{"english", B::text("Win")}, {"german", B::text("Sieg")}})}}), "german",
         {"ACH", "Sieg", std::nullopt, false, std::nullopt}},
        {"english when the language is missing", B::map({{"name", B::map({{"token", B::text("#t")}, {"english", B::text("Win")}})}}),
         "german", {"ACH", "Win", std::nullopt, false, std::nullopt}},
        {"first value without both", B::map({{"name", B::map({{"french", B::text("Victoire")}, {"token", B::text("#t")}})}}),
         "german", {"ACH", "Victoire", std::nullopt, false, std::nullopt}},
        {"plain text name, integer 1 hidden, icon", B::map({{"name", B::text("Plain")}, {"hidden", B::int32(1)}, {"icon", B::text("a.jpg")}}),
         "english", {"ACH", "Plain", std::nullopt, true, QStringLiteral("a.jpg")}},
        {"text 1 hidden, empty desc map", B::map({{"name", B::text("N")}, {"desc", B::map({})}, {"hidden", B::text("1")}}),
         "english", {"ACH", "N", QString(), true, std::nullopt}},
        {"older capitalised Hidden", B::map({{"name", B::text("N")}, {"Hidden", B::text("1")}}), "english",
         {"ACH", "N", std::nullopt, true, std::nullopt}},
        {"hidden 0 and other values", B::map({{"name", B::text("N")}, {"hidden", B::text("true")}}), "english",
         {"ACH", "N", std::nullopt, false, std::nullopt}},
        {"hidden as the text 0", B::map({{"name", B::text("N")}, {"hidden", B::text("0")}}), "english",
         {"ACH", "N", std::nullopt, false, std::nullopt}},
        {"hidden as a real 1.0 is not the integer 1", B::map({{"name", B::text("N")}, {"hidden", B::float32(1.0f)}}),
         "english", {"ACH", "N", std::nullopt, false, std::nullopt}},
        {"empty name in every language gives the API name", B::map({{"name", B::map({{"english", B::text("")}})},
                                                                    {"desc", B::map({{"english", B::text("D")}})}}),
         "english", {"ACH", "ACH", QStringLiteral("D"), false, std::nullopt}},
        {"display that is not a map", B::text("x"), "english", {"ACH", "ACH", std::nullopt, false, std::nullopt}},
    };
    // SCOPED_TRACE adds the case name to any failure inside the loop, since all cases share one
    // EXPECT.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(only(schemaWithDisplay(c.display), c.language), c.expected);
    }
}

TEST(AchievementSchema, SkipsEntriesWithoutNameAndOddShapes)
{
    using B = Builder;
    // Stat 1 has no bits. Under stat 2, bit 0 has no name and bit 1 is not a map. Stat 3 and
    // "version" are text. Only two entries result, in file order: bit 2 of stat 2, whose name is
    // the int32 77, and bit 4 of stat 9 under the second app, 441.
    const QByteArray bytes = B::toBinaryKeyValues(B::map({
        {"440", B::map({{"stats", B::map({
                            {"1", B::map({{"type", B::text("1")}, {"name", B::text("kills")}})},
                            {"2", B::map({{"bits", B::map({{"0", B::map({{"display", B::map({})}})},
                                                          {"1", B::text("not a map")},
                                                          {"2", B::map({{"name", B::int32(77)}})}})}})},
                            {"3", B::text("odd")}})}})},
        {"version", B::text("1")},
        {"441", B::map({{"stats", B::map({{"9", B::map({{"bits", B::map({{"4", B::map({{"name", B::text("SECOND")}})}})}})}})}})},
    }));
    const auto list = parseAchievementSchema(bytes);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].apiName, QStringLiteral("77"));
    EXPECT_EQ(list[1].apiName, QStringLiteral("SECOND"));
    // readSchemaBitNames keys names by "statId/bitId" and holds only "9/4". The integer-named bit
    // 2/2, which parseAchievementSchema turns into "77", is not among them.
    EXPECT_EQ(readSchemaBitNames(bytes), (QHash<QString, QString>{{QStringLiteral("9/4"), QStringLiteral("SECOND")}}));
    // Cutting the last three bytes leaves objects open and the list parser throws. By contrast,
    // readSchemaBitNames on a 10-byte prefix simply gives an empty table.
    EXPECT_THROW(parseAchievementSchema(bytes.left(bytes.size() - 3)), FormatError);
    EXPECT_TRUE(readSchemaBitNames(bytes.left(10)).isEmpty());
}

TEST(AchievementSchema, ReadsUnlockTimesAndCounts)
{
    using B = Builder;
    // Stat 1 holds an int time and a float time, stat 2 a text time, and stat 3 no
    // AchievementTimes; "crc" is not a map.
    const QByteArray stats = B::toBinaryKeyValues(B::map({{"cache", B::map({
        {"crc", B::int32(5)},
        {"1", B::map({{"data", B::int32(3)}, {"AchievementTimes", B::map({{"0", B::int32(100)}, {"1", B::float32(2.5f)}})}})},
        {"2", B::map({{"AchievementTimes", B::map({{"7", B::text("300")}})}})},
        {"3", B::map({{"data", B::int32(1)}})},
    })}}));
    const auto times = readUnlockTimes(stats);
    ASSERT_TRUE(times.has_value());
    // Only the int32 keeps its value; the float 2.5 and the text "300" read as 0 but still count.
    // That gives three entries under "statId/bitId" keys, and countRecordedUnlocks agrees with 3.
    const std::vector<std::pair<QString, qint64>> expected{{"1/0", 100}, {"1/1", 0}, {"2/7", 0}};
    EXPECT_EQ(*times, expected);
    EXPECT_EQ(countRecordedUnlocks(stats), 3);

    // A file without a "cache" map, a 7-byte prefix of a valid file and empty input all give
    // nullopt, not an empty list or zero.
    const QByteArray noCache = B::toBinaryKeyValues(B::map({{"other", B::map({})}}));
    EXPECT_FALSE(readUnlockTimes(noCache).has_value());
    EXPECT_FALSE(countRecordedUnlocks(noCache).has_value());
    EXPECT_FALSE(readUnlockTimes(stats.left(7)).has_value());
    EXPECT_FALSE(countRecordedUnlocks(QByteArray()).has_value());
}

TEST(RealSteamFiles, SchemasAndStatsFilesReadAsSteamWroteThem)
{
    struct SchemaFact {
        const char* file;
        int count;
        int hidden;
        const char* firstApiName;
        const char* firstDisplayName;
    };
    // Per schema file: achievement count, how many are hidden, and the first entry's API and
    // display names. Several schemas hold no achievements at all, and nullptr skips the
    // first-entry checks.
    const SchemaFact schemas[] = {
        {"AndreyPepper-steam/UserGameStatsSchema_1721470.bin", 0, 0, nullptr, nullptr},
        {"AndreyPepper-steam/UserGameStatsSchema_322170.bin", 120, 0, "geometry.ach.level01a", "Stereo Bump"},
        {"Cccyuqing-star/UserGameStatsSchema_205790.bin", 0, 0, nullptr, nullptr},
        {"Cccyuqing-star/UserGameStatsSchema_570.bin", 0, 0, nullptr, nullptr},
        {"RohanDreyer-Rohan/UserGameStatsSchema_225540.bin", 66, 8, "chaos1", "(Just) Causin' Chaos"},
        {"RohanDreyer-Rohan/UserGameStatsSchema_273350.bin", 0, 0, nullptr, nullptr},
        {"RohanDreyer-Rohan/UserGameStatsSchema_367120.bin", 25, 0, "StartOfSomethingNew", "Start Of Something New"},
        {"RohanDreyer-Rohan/UserGameStatsSchema_459820.bin", 24, 0, "ACH_LOVER_CASSIE", "Tsundere Tamer"},
        {"RohanDreyer-Rohan/UserGameStatsSchema_503300.bin", 32, 0, "a_1", "star of maid"},
        {"RohanDreyer-Rohan/UserGameStatsSchema_578080.bin", 37, 0, "ACHIVE000", "Last Survivor"},
        {"RohanDreyer-Rohan/UserGameStatsSchema_730.bin", 167, 0, "WIN_BOMB_PLANT", "Someone Set Up Us The Bomb"},
        {"RohanDreyer-Rohan/UserGameStatsSchema_734910.bin", 6, 1, "StringsOfFate", "Strings of Fate"},
    };
    for (const SchemaFact& fact : schemas) {
        SCOPED_TRACE(fact.file);
        // Reads with the default language argument.
        const auto list = parseAchievementSchema(readSteamFileBytes(realSteamDir() + "/schema-bin/" + fact.file));
        ASSERT_EQ(list.size(), fact.count);
        EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const SchemaAchievement& a) { return a.hidden; }), fact.hidden);
        if (fact.firstApiName) {
            EXPECT_EQ(list[0].apiName, QString::fromUtf8(fact.firstApiName));
            EXPECT_EQ(list[0].displayName, QString::fromUtf8(fact.firstDisplayName));
            // The first entry of each non-empty schema carries an icon.
            EXPECT_TRUE(list[0].icon.has_value());
        }
    }
    // With german requested, the first display name is still non-empty, whichever of that
    // language, english or the first value supplies it.
    EXPECT_EQ(parseAchievementSchema(readSteamFileBytes(realSteamDir() + "/schema-bin/RohanDreyer-Rohan/UserGameStatsSchema_730.bin"),
                                     QStringLiteral("german"))[0]
                  .displayName.isEmpty(),
              false);

    struct StatsFact {
        const char* file;
        int unlocks;
        const char* firstBitKey;
        qint64 firstTime;
    };
    // Per stats file: how many unlock times are recorded, plus the first entry's "statId/bitId"
    // key and time. Files with zero unlocks must still parse.
    const StatsFact statsFiles[] = {
        {"AndreyPepper-steam/UserGameStats_1514243495_1721470.bin", 0, nullptr, 0},
        {"AndreyPepper-steam/UserGameStats_1514243495_322170.bin", 102, "1/0", 1706249167},
        {"Cccyuqing-star/UserGameStats_274389936_570.bin", 0, nullptr, 0},
        {"Cccyuqing-star/UserGameStats_274389936_730.bin", 64, "2/1", 1551092995},
        {"RohanDreyer-Rohan/UserGameStats_439809366_273350.bin", 0, nullptr, 0},
        {"RohanDreyer-Rohan/UserGameStats_439809366_578080.bin", 20, "38/3", 1533370459},
        {"RohanDreyer-Rohan/UserGameStats_439809366_730.bin", 130, "2/1", 1499941653},
        {"RohanDreyer-Rohan/UserGameStats_879938056_225540.bin", 6, "1/1", 1530590325},
        {"RohanDreyer-Rohan/UserGameStats_879938056_367120.bin", 1, "1/1", 1531004149},
        {"RohanDreyer-Rohan/UserGameStats_879938056_578080.bin", 0, nullptr, 0},
        {"RohanDreyer-Rohan/UserGameStats_879938056_730.bin", 35, "2/1", 1530138565},
        {"RohanDreyer-Rohan/UserGameStats_879938056_734910.bin", 3, "1/0", 1533083897},
        {"RohanDreyer-Rohan/UserGameStats_888863357_367120.bin", 5, "1/0", 1533085663},
        {"RohanDreyer-Rohan/UserGameStats_888863357_730.bin", 46, "2/1", 1532203390},
    };
    for (const StatsFact& fact : statsFiles) {
        SCOPED_TRACE(fact.file);
        const QByteArray bytes = readSteamFileBytes(realSteamDir() + "/schema-bin/" + fact.file);
        EXPECT_EQ(countRecordedUnlocks(bytes), fact.unlocks);
        const auto times = readUnlockTimes(bytes);
        ASSERT_TRUE(times.has_value());
        // readUnlockTimes must give a value even when no unlocks are recorded. Its size must equal
        // what countRecordedUnlocks reports, so the two readers agree on every real file.
        ASSERT_EQ(int(times->size()), fact.unlocks);
        if (fact.firstBitKey) {
            // The first entry follows file order, so these checks pin both the key format and the
            // reading order.
            EXPECT_EQ(times->front().first, QString::fromUtf8(fact.firstBitKey));
            EXPECT_EQ(times->front().second, fact.firstTime);
        }
    }
}
