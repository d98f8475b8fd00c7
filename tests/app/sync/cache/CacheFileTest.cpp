/*
 * Tests the on-disk snapshot format and the scans over the cache folder. A snapshot file is a
 * single gzip stream of compact UTF-8 JSON whose members keep a fixed order and start with
 * "ver":2. sampleJson pins the exact bytes, so any change in member order, escaping or null
 * handling breaks the round-trip tests. Reading turns a file that is not a valid version-2
 * envelope into a silent miss. A file that passes the envelope but makes no snapshot, inflates too
 * far or cannot be read as a regular file becomes a logged warning. Scans read only integer-named
 * .acp files and filter them with predicates that depend on the account.
 */
#include "app/core/AppLog.h"
#include "app/sync/cache/CacheEnvelope.h"
#include "app/sync/cache/Gzip.h"
#include "app/sync/cache/SnapshotCache.h"
#include "app/sync/cache/SnapshotFile.h"
#include "app/sync/cache/SnapshotScan.h"
#include "tests/support/FakeStandardDirs.h"
#include "tests/app/sync/cache/SnapshotFixtures.h"
#include "tests/support/Await.h"
#include "tests/support/Watchdog.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <sys/stat.h>

using namespace kestrovin;
using kestrovin::test::ach;
using kestrovin::test::await;
using kestrovin::test::readBytes;
using kestrovin::test::writeBytes;

namespace {

// Mirrors sampleJson. The second achievement leaves description, unlockTime and iconName unset,
// and the JSON leaves those members out, while an absent owner or completion is written as null.
GameSnapshot sampleSnapshot()
{
    Achievement first;
    first.apiName = QStringLiteral("ACH_WIN");
    first.displayName = QStringLiteral("Sieg \u00fcber \"alle\" \u2713");
    first.description = QStringLiteral("Win 1 game");
    first.unlocked = true;
    first.unlockTime = 1'700'000'123;
    first.iconName = QStringLiteral("a1b2.jpg");
    Achievement second;
    second.apiName = QStringLiteral("ACH_SECRET");
    second.displayName = QStringLiteral("Secret");
    second.hidden = true;
    return GameSnapshot{570, QStringLiteral("Dota 2"), {first, second}, 1'700'000'200, QStringLiteral("community"),
                        QStringLiteral("76561197960287930"), CompletionProof{1'700'000'200, 1}};
}

// The exact encoder output for sampleSnapshot: no whitespace, members in write order, and unset
// achievement fields omitted.
const QByteArray sampleJson = "{\"ver\":2,\"appId\":570,\"gameName\":\"Dota 2\",\"achievements\":["
                              "{\"apiName\":\"ACH_WIN\",\"displayName\":\"Sieg \xc3\xbc" "ber \\\"alle\\\" \xe2\x9c\x93\","
                              "\"description\":\"Win 1 game\",\"hidden\":false,\"unlocked\":true,"
                              "\"unlockTime\":1700000123,\"iconName\":\"a1b2.jpg\"},"
                              "{\"apiName\":\"ACH_SECRET\",\"displayName\":\"Secret\",\"hidden\":true,\"unlocked\":false}],"
                              "\"updatedAt\":1700000200,\"source\":\"community\",\"ownerSteamId\":\"76561197960287930\","
                              "\"completion\":{\"verifiedAt\":1700000200,\"totalSeen\":1}}";

// The snapshot text of a file under an envelope with the given first member.
QByteArray snapshotText(const QByteArray& versionMember)
{
    // Replaces only the leading version member. For example, "\"ver\":1" gives the same body under
    // version 1, and "\"was\":2" gives one with no version member.
    QByteArray text = sampleJson;
    return text.replace("\"ver\":2", versionMember);
}

} // namespace

// Checks the gzip framing bytes, and that the inflated body equals sampleJson byte for byte.
TEST(CacheFile, IsOneGzipStreamOfCompactOrderedUtf8Json)
{
    const QByteArray bytes = encodeSnapshotFile(sampleSnapshot());
    // A gzip member has a 10-byte header and an 8-byte trailer, so anything of 18 bytes or fewer
    // holds no body.
    ASSERT_GT(bytes.size(), 18);
    EXPECT_EQ(bytes.left(4), QByteArray("\x1f\x8b\x08\x00", 4)); // gzip magic, deflate, no optional fields
    EXPECT_EQ(quint8(bytes[8]), 0); // extra flags: neither the fastest nor the strongest level
    EXPECT_EQ(gzipDecompress(bytes), sampleJson);

    // ownerSteamId and completion are written as null when absent.
    GameSnapshot unowned = withCompletion(sampleSnapshot(), std::nullopt);
    unowned.ownerSteamId = std::nullopt;
    EXPECT_TRUE(gzipDecompress(encodeSnapshotFile(unowned))
                    ->endsWith("\"source\":\"community\",\"ownerSteamId\":null,\"completion\":null}"));
}

// writeSnapshotFile leaves exactly encodeSnapshotFile's bytes and no .tmp file behind. Reading the
// file back and encoding again gives the same bytes, so decoding loses no field.
TEST(CacheFile, RoundTripsByteForByte)
{
    test::FakeStandardDirs dirs;
    SnapshotCache cache;
    const GameSnapshot snapshot = sampleSnapshot();
    const QString file = SnapshotCache::snapshotFile(await(cache.cacheDirectory()), 570);
    await(writeSnapshotFile(file, snapshot));
    const QByteArray written = readBytes(file);
    EXPECT_EQ(written, encodeSnapshotFile(snapshot));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".tmp")));

    const std::optional<GameSnapshot> read = await(cache.readSnapshot(570));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, snapshot);
    EXPECT_EQ(encodeSnapshotFile(*read), written);

    // The owned-games payload goes under the same envelope.
    const OrderedJson library = OrderedJson::object().insert(QStringLiteral("games"), OrderedJson::array());
    // The envelope puts "ver":2 before the payload's own members.
    EXPECT_EQ(gzipDecompress(encodeCacheEnvelope(library)), "{\"ver\":2,\"games\":[]}");
    const auto decoded = decodeCacheEnvelope(encodeCacheEnvelope(library));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->value(QStringLiteral("ver")).toInt(), 2);
    EXPECT_TRUE(decoded->value(QStringLiteral("games")).isArray());
}

// Every row must read as nullopt and log nothing, whether the fault is in gzip, UTF-8, JSON or the
// version member.
TEST(CacheFile, DamagedOrForeignFilesAreSilentMisses)
{
    test::FakeStandardDirs dirs;
    SnapshotCache cache;
    const QString file = dirs.file(QStringLiteral("ach_cache/570.acp"));
    const QByteArray good = gzipCompress(sampleJson);
    QByteArray badChecksum = good;
    // Size minus 6 falls inside the CRC-32 at the start of the 8-byte gzip trailer, so the body
    // inflates but fails the checksum.
    badChecksum[badChecksum.size() - 6] = char(badChecksum[badChecksum.size() - 6] ^ 0x55);
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes; // none: no file at all
    };
    const std::vector<Case> cases = {
        {"no file", std::nullopt},
        {"version 1", gzipCompress(snapshotText("\"ver\":1"))},
        {"no version", gzipCompress(snapshotText("\"was\":2"))},
        {"version as text", gzipCompress(snapshotText("\"ver\":\"2\""))},
        {"truncated gzip", good.left(good.size() - 12)},
        {"only the gzip header", good.left(10)},
        {"checksum mismatch", badChecksum},
        {"data after the gzip stream", good + "trailing"},
        {"a JSON array", gzipCompress("[{\"ver\":2,\"appId\":570}]")},
        {"invalid UTF-8", gzipCompress("{\"ver\":2,\"appId\":570,\"gameName\":\"\xff\xfe\",\"achievements\":[]}")},
        {"an overlong UTF-8 form", gzipCompress("{\"ver\":2,\"appId\":570,\"gameName\":\"\xc0\xaf\"}")},
        {"not JSON", gzipCompress("{\"ver\":2,\"appId\":")},
        {"plain JSON without gzip", sampleJson},
        {"zlib framing (qCompress)", qCompress(sampleJson, 6)},
        {"an empty file", QByteArray()},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Removing first means the "no file" row really has no file, whatever the previous row
        // wrote.
        QFile::remove(file);
        if (row.bytes) {
            ASSERT_TRUE(writeBytes(file, *row.bytes));
        }
        test::LogCapture log;
        EXPECT_EQ(await(cache.readSnapshot(570)), std::nullopt);
        EXPECT_TRUE(log.sink->messages().isEmpty()) << log.sink->messages().join(u'\n').toStdString();
    }

    // A link to nothing is a missing file.
    QFile::remove(file);
    // A symbolic link to a path that does not exist.
    ASSERT_TRUE(QFile::link(dirs.file(QStringLiteral("nowhere.acp")), file));
    test::LogCapture log;
    EXPECT_EQ(await(cache.readSnapshot(570)), std::nullopt);
    EXPECT_TRUE(log.sink->messages().isEmpty());
}

// Each row must give exactly one warning, with the fixed message and an error attached.
TEST(CacheFile, FilesThatOpenButMakeNoSnapshotAreLoggedMisses)
{
    test::FakeStandardDirs dirs;
    SnapshotCache cache;
    const QString file = dirs.file(QStringLiteral("ach_cache/570.acp"));
    QByteArray appIdAsText = sampleJson;
    appIdAsText.replace("\"appId\":570", "\"appId\":\"570\"");
    QByteArray achievementAsText = sampleJson;
    achievementAsText.replace("\"achievements\":[", "\"achievements\":[\"x\",");
    struct Case {
        const char* name;
        QByteArray text;
    };
    const std::vector<Case> cases = {
        {"app id as text", appIdAsText},
        {"an achievement that is not an object", achievementAsText},
        {"no app id", snapshotText("\"ver\":2,\"x\":0").replace("\"appId\":570,", "")},
        {"a body that inflates past 64 MiB", QByteArray(64 * 1024 * 1024 + 1, ' ')},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(writeBytes(file, gzipCompress(row.text)));
        test::LogCapture log;
        EXPECT_EQ(await(cache.readSnapshot(570)), std::nullopt);
        const auto records = log.sink->records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, LogLevel::warning);
        EXPECT_EQ(records[0].message, QStringLiteral("[cache] read(570.acp) failed → miss"));
        EXPECT_TRUE(records[0].error);
    }

    // A folder or a named pipe (that never gets a writer) where the file should be: it
    // exists but cannot be read, and is never waited on.
    const auto makeFolder = [](const QString& at) { return QDir().mkpath(at); };
    const auto makeFifo = [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; };
    // Each kind first clears whatever the previous kind left at the path, whether a file or a
    // folder.
    for (const auto& make : {std::function<bool(const QString&)>(makeFolder), std::function<bool(const QString&)>(makeFifo)}) {
        QFile::remove(file);
        QDir(file).removeRecursively();
        ASSERT_TRUE(make(file));
        // Opening a FIFO for reading blocks until a writer appears, so the read is bounded to ten
        // seconds.
        const test::Watchdog watchdog("reading a snapshot that is no regular file", std::chrono::seconds(10));
        test::LogCapture log;
        EXPECT_EQ(await(cache.readSnapshot(570)), std::nullopt);
        EXPECT_EQ(log.sink->messages(LogLevel::warning), QStringList{QStringLiteral("[cache] read(570.acp) failed → miss")});
    }
}

// Of everything written, only 570.acp becomes a snapshot. _library.acp and abc.acp have no integer
// name, the .tmp and .json files have other suffixes, 12 is not gzip, 13 has a text app id, and
// 10, 11 and 14 cannot be read. None of these logs, and a missing folder gives an empty map.
TEST(CacheScan, ReadsOnlyIntegerNamedSnapshotsAndSkipsWhatItCannotRead)
{
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const auto snapshotBytes = [](int appId) {
        return encodeSnapshotFile(test::snapshotOf(appId, {ach(QStringLiteral("a"), true)}));
    };
    ASSERT_TRUE(writeBytes(path("570.acp"), snapshotBytes(570)));
    ASSERT_TRUE(writeBytes(path("_library.acp"),
                           encodeCacheEnvelope(OrderedJson::object().insert(QStringLiteral("games"), OrderedJson::array()))));
    ASSERT_TRUE(writeBytes(path("abc.acp"), snapshotBytes(1)));
    ASSERT_TRUE(writeBytes(path("730.acp.tmp"), snapshotBytes(730)));
    ASSERT_TRUE(writeBytes(path("440.json"), snapshotBytes(440)));
    ASSERT_TRUE(writeBytes(path("12.acp"), "not gzip"));
    ASSERT_TRUE(writeBytes(path("13.acp"), gzipCompress("{\"ver\":2,\"appId\":\"13\"}")));
    ASSERT_TRUE(QDir().mkpath(path("10.acp"))); // unreadable: a folder
    ASSERT_TRUE(QFile::link(path("gone"), path("11.acp"))); // unreadable: a dangling link
    // Unreadable, and never waited on: a named pipe that never gets a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("14.acp")).constData(), 0600), 0);
    const test::Watchdog watchdog("scanning a folder that holds a named pipe", std::chrono::seconds(10));

    test::LogCapture log;
    std::atomic<int> seen{0};
    // The predicate runs once per parsed snapshot, as seen counts, and the result maps each app id
    // to its game name.
    const auto found = scanCachedSnapshots(dir.path(), [&](const GameSnapshot&) {
        ++seen;
        return true;
    });
    EXPECT_EQ(found, (QMap<int, QString>{{570, QStringLiteral("Game 570")}}));
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(log.sink->messages().isEmpty());

    EXPECT_TRUE(scanCachedSnapshots(dir.filePath(QStringLiteral("missing")), [](const GameSnapshot&) { return true; })
                    .isEmpty());
}

// verified needs a proof and an owner equal to a non-empty account. finishedUnverified needs at
// least one achievement, all unlocked, no proof, and an owner that is absent, empty or the account
// itself.
TEST(CacheScan, PredicatesForAnAccount)
{
    const CompletionProof proof{10, 2};
    const QList<Achievement> allUnlocked = {ach(QStringLiteral("a"), true), ach(QStringLiteral("b"), true)};
    const QList<Achievement> oneLocked = {ach(QStringLiteral("a"), true), ach(QStringLiteral("b"), false)};
    struct Case {
        const char* name;
        GameSnapshot snapshot;
        QString steamId;
        bool verified;
        bool finishedUnverified;
    };
    const QString X = QStringLiteral("X");
    const std::vector<Case> cases = {
        {"proved for this account", test::snapshotOf(1, allUnlocked, X, proof), X, true, false},
        {"proved for another account", test::snapshotOf(1, allUnlocked, QStringLiteral("Y"), proof), X, false, false},
        {"proved, but no account asked", test::snapshotOf(1, allUnlocked, QString(), proof), QString(), false, false},
        {"all unlocked, no proof, own list", test::snapshotOf(1, allUnlocked, X), X, false, true},
        {"all unlocked, no proof, nobody's list", test::snapshotOf(1, allUnlocked, std::nullopt), X, false, true},
        {"all unlocked, no proof, empty owner", test::snapshotOf(1, allUnlocked, QString()), X, false, true},
        {"all unlocked, no proof, another account's", test::snapshotOf(1, allUnlocked, QStringLiteral("Y")), X, false,
         false},
        {"one locked", test::snapshotOf(1, oneLocked, X), X, false, false},
        {"no achievements never looks finished", test::snapshotOf(1, {}, X), X, false, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isVerifiedFor(row.steamId)(row.snapshot), row.verified);
        EXPECT_EQ(looksFinishedUnverified(row.steamId)(row.snapshot), row.finishedUnverified);
    }
}

TEST(CacheScan, RunsOffTheUiThreadThroughTheCache)
{
    test::FakeStandardDirs dirs;
    SnapshotCache cache;
    const QString X = QStringLiteral("X");
    const QList<Achievement> allUnlocked = {ach(QStringLiteral("a"), true, 5)};
    // Only snapshot 1 is written with a set of names, and only it scans as verified. 2 and 3 are
    // finished without proof, and 4 has a locked achievement, so it appears in neither set.
    await(cache.replaceSnapshot(test::snapshotOf(1, allUnlocked, X), QSet<QString>{QStringLiteral("a")}));
    await(cache.replaceSnapshot(test::snapshotOf(2, allUnlocked, X), std::nullopt));
    await(cache.replaceSnapshot(test::snapshotOf(3, allUnlocked, std::nullopt), std::nullopt));
    await(cache.replaceSnapshot(test::snapshotOf(4, {ach(QStringLiteral("a"), false)}, X), std::nullopt));

    EXPECT_EQ(await(cache.scanVerifiedAppIds(X)), (QSet<int>{1}));
    EXPECT_EQ(await(cache.scanFinishedUnverifiedAppIds(X)), (QSet<int>{2, 3}));
    EXPECT_EQ(await(cache.scanVerifiedAppIds(QStringLiteral("Y"))), QSet<int>{});

    // The background scan's predicate records whether it ran on the calling thread. It must not
    // have.
    QThread* uiThread = QThread::currentThread();
    std::atomic<bool> onUiThread{false};
    const QString directory = await(cache.cacheDirectory());
    const auto found = await(scanCachedSnapshotsInBackground(directory, [&, uiThread](const GameSnapshot&) {
        if (QThread::currentThread() == uiThread)
            onUiThread = true;
        return true;
    }));
    // All four snapshots pass the always-true predicate.
    EXPECT_EQ(found.size(), 4);
    EXPECT_FALSE(onUiThread);
}
