/*
 * Tests the JSON reading and writing of game snapshots, achievements, completion proofs and owned
 * games: which keys are written and in what order, the defaults for missing or null fields, which
 * wrong types raise JsonFormatError, and how fractional numbers become integers. Output is
 * compared as compact JSON bytes, so key order matters.
 */
#include "app/core/JsonRead.h"
#include "app/core/model/GameSnapshot.h"
#include "app/core/model/OwnedGame.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace kestrovin;

namespace {

QJsonObject objectOf(const char* text)
{
    return json::parseObject(QByteArray(text));
}

// Sets every field, with a non-ASCII name, a description holding quotes and a newline, and one
// achievement with all optional fields set and one with none, so both written and omitted forms
// appear.
GameSnapshot fullSnapshot()
{
    Achievement plain{QStringLiteral("ACH_A"), QStringLiteral("First"), std::nullopt, false, false, std::nullopt,
                      std::nullopt};
    Achievement rich{QStringLiteral("ACH_B"), QStringLiteral("Second"), QStringLiteral("Do \"it\"\n"), true, true,
                     1700000000, QStringLiteral("b.jpg")};
    return {440, QStringLiteral("Tëam Fortress"), {plain, rich}, 1700000123, QStringLiteral("local"),
            QStringLiteral("76561198000000001"), CompletionProof{1700000200, 2}};
}

} // namespace

TEST(Records, SnapshotWithOnlyAppIdReadsDefaultsAndWritesAllSevenKeys)
{
    const GameSnapshot snapshot = snapshotFromJson(objectOf(R"({"appId":10})"));
    EXPECT_EQ(snapshot, (GameSnapshot{10, {}, {}, 0, {}, std::nullopt, std::nullopt}));
    EXPECT_EQ(snapshotToJson(snapshot).toCompactJson(),
              R"({"appId":10,"gameName":"","achievements":[],"updatedAt":0,"source":"","ownerSteamId":null,"completion":null})");
}

TEST(Records, FullSnapshotIsWrittenInTableOrderAndReadsBackEqual)
{
    const GameSnapshot snapshot = fullSnapshot();
    const QByteArray written = snapshotToJson(snapshot).toCompactJson();
    // Unset achievement fields are left out, while the snapshot's own empty optional keys are
    // written as null; the non-ASCII name is written as is rather than as an escape.
    EXPECT_EQ(written,
              QByteArray(R"({"appId":440,"gameName":"Tëam Fortress","achievements":[)"
                         R"({"apiName":"ACH_A","displayName":"First","hidden":false,"unlocked":false},)"
                         R"({"apiName":"ACH_B","displayName":"Second","description":"Do \"it\"\n","hidden":true,)"
                         R"("unlocked":true,"unlockTime":1700000000,"iconName":"b.jpg"}],)"
                         R"("updatedAt":1700000123,"source":"local","ownerSteamId":"76561198000000001",)"
                         R"("completion":{"verifiedAt":1700000200,"totalSeen":2}})"));
    EXPECT_EQ(snapshotFromJson(json::parseObject(written)), snapshot);
}

TEST(Records, MissingNullAndWrongTypeFollowTheTables)
{
    struct Row {
        const char* json;
        bool valid;
    };
    // In the first row, null on every field other than appId reads as its default; null on appId
    // counts as missing. A wrong type throws even where a missing key would take a default.
    const Row rows[] = {
        {R"({"appId":1,"gameName":null,"achievements":null,"updatedAt":null,"source":null,"ownerSteamId":null,"completion":null})", true},
        {R"({"gameName":"x"})", false},                              // appId required
        {R"({"appId":null})", false},                                 // required: null is missing
        {R"({"appId":"1"})", false},                                  // appId of another type
        {R"({"appId":1,"gameName":5})", false},                       // default field, wrong type
        {R"({"appId":1,"updatedAt":"0"})", false},
        {R"({"appId":1,"achievements":{}})", false},
        {R"({"appId":1,"achievements":[1]})", false},                 // element not an object
        {R"({"appId":1,"achievements":[{"apiName":"A","hidden":true}]})", false}, // unlocked missing
        {R"({"appId":1,"completion":[]})", false},
        {R"({"appId":1,"completion":{"totalSeen":true}})", false},
        {R"({"appId":1,"ownerSteamId":76561198000000001})", false},
    };
    for (const Row& row : rows) {
        if (row.valid)
            EXPECT_NO_THROW(snapshotFromJson(objectOf(row.json))) << row.json;
        else
            EXPECT_THROW(snapshotFromJson(objectOf(row.json)), JsonFormatError) << row.json;
    }
}

TEST(Records, IntegersAreTruncatedTowardZeroWithinRange)
{
    struct Row {
        const char* json;
        std::optional<int> appId;
    };
    // Fractions are cut toward zero: 7.9 gives 7 and -7.9 gives -7. Out-of-range values throw
    // instead of wrapping: 2147483648 is one past the int maximum, while 2147483647.5 cuts to the
    // maximum and passes.
    const Row rows[] = {
        {R"({"appId":7.9})", 7},
        {R"({"appId":-7.9})", -7},
        {R"({"appId":1e300})", std::nullopt},
        {R"({"appId":-1e300})", std::nullopt},
        {R"({"appId":2147483648})", std::nullopt}, // does not fit the id type
        {R"({"appId":2147483647.5})", 2147483647},
    };
    for (const Row& row : rows) {
        if (row.appId)
            EXPECT_EQ(snapshotFromJson(objectOf(row.json)).appId, *row.appId) << row.json;
        else
            EXPECT_THROW(snapshotFromJson(objectOf(row.json)), JsonFormatError) << row.json;
    }
    // updatedAt follows the same rule with its own type: 1e300 throws, while 1700000000.99 cuts to
    // 1700000000.
    EXPECT_THROW(snapshotFromJson(objectOf(R"({"appId":1,"updatedAt":1e300})")), JsonFormatError);
    EXPECT_EQ(snapshotFromJson(objectOf(R"({"appId":1,"updatedAt":1700000000.99})")).updatedAt, 1700000000);
}

TEST(Records, AchievementReadingAndWriting)
{
    // A missing or null displayName falls back to apiName, and writing then emits it explicitly,
    // so reading and writing adds the key.
    const Achievement bare = achievementFromJson(objectOf(R"({"apiName":"A","hidden":false,"unlocked":true})"));
    EXPECT_EQ(bare.displayName, QStringLiteral("A"));
    EXPECT_EQ(achievementToJson(bare).toCompactJson(), R"({"apiName":"A","displayName":"A","hidden":false,"unlocked":true})");
    EXPECT_EQ(achievementFromJson(objectOf(R"({"apiName":"A","displayName":null,"hidden":false,"unlocked":true})")).displayName,
              QStringLiteral("A"));

    // Each entry lacks a required key (hidden, unlocked or apiName) or gives an optional key the
    // wrong type.
    for (const char* bad : {R"({"apiName":"A","unlocked":true})", R"({"apiName":"A","hidden":false})",
                            R"({"hidden":false,"unlocked":true})", R"({"apiName":"A","displayName":3,"hidden":false,"unlocked":true})",
                            R"({"apiName":"A","hidden":"no","unlocked":true})",
                            R"({"apiName":"A","hidden":false,"unlocked":true,"unlockTime":"1"})",
                            R"({"apiName":"A","hidden":false,"unlocked":true,"iconName":false})"})
        EXPECT_THROW(achievementFromJson(objectOf(bad)), JsonFormatError) << bad;
}

TEST(Records, CompletionAndOwnedGameDefaults)
{
    // An empty completion object still reads as a proof, with both counts zero, not as no proof.
    EXPECT_EQ(snapshotFromJson(objectOf(R"({"appId":1,"completion":{}})")).completion, (CompletionProof{0, 0}));
    EXPECT_EQ(completionProofToJson({5, 6}).toCompactJson(), R"({"verifiedAt":5,"totalSeen":6})");

    // Owned games use their own key spellings; only appid is required.
    EXPECT_EQ(ownedGameFromJson(objectOf(R"({"appid":620})")), (OwnedGame{620, {}, 0, false}));
    const OwnedGame game{620, QStringLiteral("Portal 2"), 1234, true};
    EXPECT_EQ(ownedGameToJson(game).toCompactJson(),
              R"({"appid":620,"name":"Portal 2","playtime_forever":1234,"has_community_visible_stats":true})");
    EXPECT_EQ(ownedGameFromJson(json::parseObject(ownedGameToJson(game).toCompactJson())), game);
    // A number where a boolean is expected throws: 1 is not read as true.
    EXPECT_THROW(ownedGameFromJson(objectOf(R"({"appid":620,"has_community_visible_stats":1})")), JsonFormatError);
    EXPECT_THROW(ownedGameFromJson(objectOf(R"({"name":"x"})")), JsonFormatError);
}

TEST(Records, EqualityAndHashCoverEveryField)
{
    const GameSnapshot base = fullSnapshot();
    // Each variant differs from the base in one field, including swapped achievement order, a
    // removed completion and one nested unlockTime, so list order and nested fields take part in
    // equality.
    const GameSnapshot variants[] = {
        base.copyWith({.appId = 441}),
        base.copyWith({.gameName = QStringLiteral("Other")}),
        base.copyWith({.achievements = QList<Achievement>{base.achievements[1], base.achievements[0]}}),
        base.copyWith({.updatedAt = 1}),
        base.copyWith({.source = QStringLiteral("web")}),
        base.copyWith({.ownerSteamId = QStringLiteral("76561198000000002")}),
        base.copyWith({.completion = CompletionProof{1700000200, 3}}),
        [&] { GameSnapshot s = base; s.completion.reset(); return s; }(),
        [&] { GameSnapshot s = base; s.achievements[0] = s.achievements[0].copyWith({.unlockTime = 5}); return s; }(),
    };
    QSet<GameSnapshot> set{base};
    for (const GameSnapshot& variant : variants) {
        EXPECT_NE(variant, base);
        set.insert(variant);
    }
    // Ten entries, the nine variants plus the base, means the set kept each one apart.
    EXPECT_EQ(set.size(), int(std::size(variants)) + 1);
    EXPECT_EQ(base.copyWith({}), base);
    // An unchanged copyWith must hash the same as the base for the same seed, as equal keys in a
    // set require.
    EXPECT_EQ(qHash(base.copyWith({}), 3), qHash(base, 3));
    // Two equal owned games collapse into a single set entry.
    EXPECT_EQ(QSet<OwnedGame>({OwnedGame{1, {}, 0, false}, OwnedGame{1, {}, 0, false}}).size(), 1);
}
