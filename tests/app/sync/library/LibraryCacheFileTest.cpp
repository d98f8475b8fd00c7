/*
 * Checks the library cache file through the fixture's store and read helpers. A stored list comes
 * back as gzip-compressed JSON holding a version, the owner's Steam id when one is given, and one
 * object per game. Reading sorts each file's content into one of four outcomes: a found list, a
 * silent miss, a miss logged as a warning, or a list skipped with an info line. A failed write
 * throws StorageError and leaves the earlier file unchanged byte for byte.
 */
#include "app/core/StorageError.h"
#include "app/sync/cache/CacheEnvelope.h"
#include "app/sync/cache/Gzip.h"
#include "app/sync/library/LibraryCacheFile.h"
#include "tests/app/sync/library/LibraryFixtures.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

class LibraryCacheFileTest : public ::testing::Test, public LibraryFixture {};

// Only gzips the given JSON, so each case writes the version and fields by hand and can break any
// one of them.
QByteArray envelopeOf(const QByteArray& json)
{
    return gzipCompress(json);
}

} // namespace

TEST_F(LibraryCacheFileTest, StoredListIsTheEnvelopeWithItsOwnerAndComesBackEqual)
{
    // The second game has quotes in its name and false for stats, so the expected bytes cover
    // escaping and both flag values.
    const QList<OwnedGame> games{owned(570, 90), OwnedGame{440, QStringLiteral("Team \"Fortress\" 2"), 0, false}};
    storeLibrary(games, X);

    const std::optional<QByteArray> json = gzipDecompress(readBytes(libraryPath()));
    ASSERT_TRUE(json);
    // Compared as exact bytes, so key order matters: ver, ownerSteamId and games at the top, then
    // appid, name, playtime_forever and has_community_visible_stats in each game. owned(570, 90)
    // gives the name Game 570.
    EXPECT_EQ(*json,
              QByteArray(R"({"ver":2,"ownerSteamId":"76561197960287930","games":[)"
                         R"({"appid":570,"name":"Game 570","playtime_forever":90,"has_community_visible_stats":true},)"
                         R"({"appid":440,"name":"Team \"Fortress\" 2","playtime_forever":0,)"
                         R"("has_community_visible_stats":false}]})"));
    EXPECT_FALSE(QFileInfo::exists(libraryPath() + QStringLiteral(".tmp")));
    EXPECT_EQ(storedLibrary(), games);
}

TEST_F(LibraryCacheFileTest, ListWithoutAnAccountIsStoredWithoutOwner)
{
    // A null owner drops the ownerSteamId key altogether instead of writing an empty text.
    storeLibrary({owned(570, 1)}, QString());
    // value_or turns a file that does not decompress into a failed comparison instead of a
    // dereference of an empty optional.
    EXPECT_EQ(gzipDecompress(readBytes(libraryPath())).value_or(QByteArray()),
              QByteArray(R"({"ver":2,"games":[{"appid":570,"name":"Game 570","playtime_forever":1,)"
                         R"("has_community_visible_stats":true}]})"));
}

TEST_F(LibraryCacheFileTest, WhatAFileHoldsDecidesBetweenListSilentMissAndLoggedMiss)
{
    const QByteArray game = R"({"appid":570,"name":"Dota","playtime_forever":5,"has_community_visible_stats":true})";
    enum class Log { none, warning, info };
    struct Case {
        const char* what;
        std::optional<QByteArray> bytes; // none: no file
        QString reader;                  // the current account
        bool found;
        Log log;
    };
    // Read as follows. A file that is not usable version 2 JSON is a silent miss, and a version 2
    // file of the wrong shape is a miss with one warning. A foreign owner is skipped with one info
    // line, even when no account is current. A file without an owner is accepted for any reader,
    // and an empty games array is found as an empty list.
    const QList<Case> cases{
        {"no file", std::nullopt, X, false, Log::none},
        {"not gzip", QByteArray("{\"ver\":2,\"games\":[]}"), X, false, Log::none},
        {"gzip of broken JSON", envelopeOf("{\"ver\":2,"), X, false, Log::none},
        {"older version", envelopeOf("{\"ver\":1,\"games\":[" + game + "]}"), X, false, Log::none},
        {"games missing", envelopeOf("{\"ver\":2}"), X, false, Log::warning},
        {"games null", envelopeOf("{\"ver\":2,\"games\":null}"), X, false, Log::warning},
        {"games an object", envelopeOf("{\"ver\":2,\"games\":{}}"), X, false, Log::warning},
        {"element not an object", envelopeOf("{\"ver\":2,\"games\":[" + game + ",7]}"), X, false, Log::warning},
        {"element without appid", envelopeOf("{\"ver\":2,\"games\":[{\"name\":\"x\"}]}"), X, false, Log::warning},
        {"appid a string", envelopeOf("{\"ver\":2,\"games\":[{\"appid\":\"570\"}]}"), X, false, Log::warning},
        {"owner not a text", envelopeOf("{\"ver\":2,\"ownerSteamId\":7,\"games\":[]}"), X, false, Log::warning},
        {"written before owners were kept", envelopeOf("{\"ver\":2,\"games\":[" + game + "]}"), X, true, Log::none},
        {"the reader's own list", envelopeOf("{\"ver\":2,\"ownerSteamId\":\"" + X.toLatin1() + "\",\"games\":[" + game + "]}"),
         X, true, Log::none},
        {"another account's list",
         envelopeOf("{\"ver\":2,\"ownerSteamId\":\"" + Y.toLatin1() + "\",\"games\":[" + game + "]}"), X, false,
         Log::info},
        {"an account's list read with none known",
         envelopeOf("{\"ver\":2,\"ownerSteamId\":\"" + Y.toLatin1() + "\",\"games\":[" + game + "]}"), QString(), false,
         Log::info},
        {"an empty list", envelopeOf("{\"ver\":2,\"games\":[]}"), X, true, Log::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no file, so a file left by the previous case cannot feed the
        // no-file case.
        QFile::remove(libraryPath());
        if (c.bytes) {
            ASSERT_TRUE(writeBytes(libraryPath(), *c.bytes));
        }
        LogCapture log;
        const std::optional<QList<OwnedGame>> read = await(readCachedLibrary(cache, c.reader));
        EXPECT_EQ(read.has_value(), c.found);
        // A found list is either empty or the one Dota game, so only non-empty ones are compared.
        if (read && !read->isEmpty()) {
            EXPECT_EQ(*read, (QList<OwnedGame>{OwnedGame{570, QStringLiteral("Dota"), 5, true}}));
        }
        EXPECT_EQ(log.sink->messages(LogLevel::warning),
                  c.log == Log::warning ? QStringList{QStringLiteral("[cache] readGames failed → miss")} : QStringList());
        EXPECT_EQ(log.sink->messages(LogLevel::info),
                  c.log == Log::info ? QStringList{QStringLiteral("[library] cached list belongs to another account → ignored")}
                                     : QStringList());
        // A warning must be the only record captured and must carry the error that caused it.
        if (c.log == Log::warning) {
            const auto records = log.sink->records();
            ASSERT_EQ(records.size(), 1u);
            EXPECT_TRUE(records.front().error) << "the failure travels with the line";
        }
    }
}

TEST_F(LibraryCacheFileTest, FailedWriteThrowsAndLeavesTheStoredListAlone)
{
    storeLibrary(ownedList(3), X);
    const QByteArray before = readBytes(libraryPath());
    // Makes the temporary path a folder, so writing the five-game list fails before it can replace
    // the three-game file.
    blockLibraryWrites();
    EXPECT_THROW(storeLibrary(ownedList(5), X), StorageError);
    EXPECT_EQ(readBytes(libraryPath()), before);
}
