/*
 * Tests ContentCache, which keeps each keyed entry as a body file "<key>.bin" and an optional
 * validator file "<key>.etag" in a content_cache folder it finds through the fake standard
 * directories. Each test awaits the asynchronous read, write and delete calls, then checks the
 * files on disk and the warnings captured by a registered log sink. The tests also pin down which
 * failures are logged and turned into a miss, which are raised, and what a failed write leaves
 * behind. Entries are replaced as whole files through a temporary file, so readers never see a
 * half-written body.
 */
#include "app/content/ContentCache.h"
#include "app/content/ContentCacheError.h"
#include "app/core/AppLog.h"
#include "app/core/StorageError.h"
#include "tests/support/Await.h"
#include "tests/support/FakeStandardDirs.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

using namespace kestrovin;
using kestrovin::test::await;

namespace {

class ContentCacheTest : public ::testing::Test {
protected:
    // Joins the folder and a file name with '/', so "570.bin" gives "<folder>/570.bin".
    QString path(const QString& name) const { return m_folder + QLatin1Char('/') + name; }

    // Returns the marker "<missing>" when the file cannot be opened, so an absent file compares
    // differently from an empty one, which reads as an empty array.
    QByteArray fileBytes(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Creates the folder first, because a fresh fake directory has no content_cache folder yet.
    // Truncate makes a shorter rewrite leave no old tail behind.
    void putFile(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(m_folder);
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Makes "<name>" a non-empty folder, which no file operation on it can succeed with.
    void blockWith(const QString& name) const
    {
        // mkpath creates "<name>" and a child folder in one call. The child keeps "<name>"
        // non-empty, so it cannot be removed or renamed over.
        ASSERT_TRUE(QDir().mkpath(path(name) + QStringLiteral("/inside")));
    }

    // Only warning-level messages, in the order they were logged. Error flags are checked
    // separately through records().
    QStringList warnings() const { return m_log->messages(LogLevel::warning); }

    test::FakeStandardDirs m_dirs;
    // Initialised from m_dirs, so m_dirs has to stay declared above it.
    QString m_folder = m_dirs.file(QStringLiteral("content_cache"));
    std::shared_ptr<CapturingLogSink> m_log = std::make_shared<CapturingLogSink>();
    // Registered before m_cache is built, so anything the cache logs on its first call is
    // captured.
    LogSinkRegistration m_logRegistration{m_log};
    // Built last. The tests expect it to look its folder up on first use and then keep it, so
    // changes to m_dirs made before the first call still take effect.
    ContentCache m_cache;
};

} // namespace

TEST_F(ContentCacheTest, StoresBodyAndValidatorInTheirFiles)
{
    // An empty folder reads as a miss, not an error.
    EXPECT_EQ(await(m_cache.readContentCache(QStringLiteral("index"))), std::nullopt);

    // The explicit length of 26 keeps the embedded NUL byte as the body's last byte; without it
    // the literal would end at that NUL.
    const QByteArray body("{\"version\":1,\"games\":[]}\n\x00\xff", 26);
    await(m_cache.writeContentCache(QStringLiteral("index"), body, QStringLiteral("W/\"abc\"")));
    // A write without a validator produces no .etag file, as the check below shows.
    await(m_cache.writeContentCache(QStringLiteral("570"), QByteArray("\x1f\x8b sealed"), std::nullopt));

    EXPECT_EQ(fileBytes(QStringLiteral("index.bin")), body);
    EXPECT_EQ(fileBytes(QStringLiteral("index.etag")), QByteArray("W/\"abc\""));
    EXPECT_EQ(fileBytes(QStringLiteral("570.bin")), QByteArray("\x1f\x8b sealed"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("570.etag"))));

    EXPECT_EQ(await(m_cache.readContentCache(QStringLiteral("index"))), (CachedBlob{body, QStringLiteral("W/\"abc\"")}));
    EXPECT_EQ(await(m_cache.readContentCache(QStringLiteral("570"))), (CachedBlob{"\x1f\x8b sealed", std::nullopt}));

    // Every call above used the same resolved folder, which was looked up only once.
    EXPECT_EQ(await(m_cache.contentCacheDirectory()), m_folder);
    EXPECT_EQ(ContentCache::blobFile(m_folder, QStringLiteral("570")), path(QStringLiteral("570.bin")));
    EXPECT_EQ(ContentCache::etagFile(m_folder, QStringLiteral("570")), path(QStringLiteral("570.etag")));
    EXPECT_EQ(m_dirs.lookups(), 1);
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(ContentCacheTest, ValidatorFollowsTheLatestWrite)
{
    struct Row {
        const char* name;
        std::optional<QString> first;
        std::optional<QString> second;
        std::optional<QString> stored;
    };
    const Row rows[] = {
        {"new validator replaces old", QStringLiteral("\"one\""), QStringLiteral("\"two\""), QStringLiteral("\"two\"")},
        {"no validator removes a stale one", QStringLiteral("\"one\""), std::nullopt, std::nullopt},
        {"empty validator removes a stale one", QStringLiteral("\"one\""), QString(), std::nullopt},
        {"validator added later", std::nullopt, QStringLiteral("\"two\""), QStringLiteral("\"two\"")},
    };
    // Rows reuse key "10" one after another, but each row's first write sets its own starting
    // state.
    for (const Row& row : rows) {
        // The first body is longer than the second, so reading back exactly "short" shows that the
        // old bytes are gone rather than partly overwritten.
        await(m_cache.writeContentCache(QStringLiteral("10"), QByteArray("a longer first body"), row.first));
        await(m_cache.writeContentCache(QStringLiteral("10"), QByteArray("short"), row.second));
        EXPECT_EQ(await(m_cache.readContentCache(QStringLiteral("10"))), (CachedBlob{"short", row.stored})) << row.name;
        // The .etag file exists exactly when a validator is expected back.
        EXPECT_EQ(QFile::exists(path(QStringLiteral("10.etag"))), row.stored.has_value()) << row.name;
    }
}

TEST_F(ContentCacheTest, EmptyValidatorFileReadsAsNone)
{
    putFile(QStringLiteral("7.bin"), "body");
    putFile(QStringLiteral("7.etag"), "");
    EXPECT_EQ(await(m_cache.readContentCache(QStringLiteral("7"))), (CachedBlob{"body", std::nullopt}));

    // A validator without its body is no entry.
    putFile(QStringLiteral("8.etag"), "\"orphan\"");
    // No warning is expected: a missing body is an ordinary miss.
    EXPECT_EQ(await(m_cache.readContentCache(QStringLiteral("8"))), std::nullopt);
}

TEST_F(ContentCacheTest, DeleteRemovesBothFiles)
{
    await(m_cache.writeContentCache(QStringLiteral("570"), "body", QStringLiteral("\"e\"")));
    await(m_cache.deleteContentCache(QStringLiteral("570")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("570.bin"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("570.etag"))));
    EXPECT_EQ(await(m_cache.readContentCache(QStringLiteral("570"))), std::nullopt);

    // Deleting a key that was never written is silent, as the empty warning list below confirms.
    await(m_cache.deleteContentCache(QStringLiteral("never-written")));
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(ContentCacheTest, FileFailuresAreLoggedOrRaisedAsEachOperationPromises)
{
    putFile(QStringLiteral("570.etag"), "\"stale\"");
    blockWith(QStringLiteral("570.bin"));

    // The body path is a non-empty folder, so the read fails. It is logged and reported as a miss.
    EXPECT_EQ(await(m_cache.readContentCache(QStringLiteral("570"))), std::nullopt);
    // A write failure is raised as ContentCacheError rather than logged.
    EXPECT_THROW(await(m_cache.writeContentCache(QStringLiteral("570"), "new", QStringLiteral("\"new\""))), ContentCacheError);
    // The failed write left no validator beside the old body.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("570.etag"))));
    // The stale validator is put back so that the delete below has one to remove.
    putFile(QStringLiteral("570.etag"), "\"stale\"");
    await(m_cache.deleteContentCache(QStringLiteral("570")));
    // The validator goes even though its body could not.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("570.etag"))));

    // Exactly two warnings: the read and the delete. The failed write adds none because it threw
    // instead.
    EXPECT_EQ(warnings(), (QStringList{QStringLiteral("[content] cache read(570) failed → miss"),
                                       QStringLiteral("[content] cache delete(570) failed")}));
    // Each captured record carries its error.
    for (const LogRecord& record : m_log->records())
        EXPECT_TRUE(record.error) << record.message.toStdString();
}

TEST_F(ContentCacheTest, AWriteReplacesTheBodyWholeAndAFailedOneLeavesTheOldBody)
{
    // 4096 bytes, large enough that a reader which had already opened the file would notice if the
    // body were cut short underneath it.
    const QByteArray oldBody(4096, 'o');
    await(m_cache.writeContentCache(QStringLiteral("570"), oldBody, QStringLiteral("\"v1\"")));

    // A reader that opened the old body goes on seeing all of it: the new one arrives
    // as another file, never by cutting and rewriting this one.
    QFile reader(path(QStringLiteral("570.bin")));
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    await(m_cache.writeContentCache(QStringLiteral("570"), "new", QStringLiteral("\"v2\"")));
    // The reader still sees the whole old body after the replacing write, which is what the
    // comment above requires.
    EXPECT_EQ(reader.readAll(), oldBody);
    EXPECT_EQ(await(m_cache.readContentCache(QStringLiteral("570"))), (CachedBlob{"new", QStringLiteral("\"v2\"")}));

    // A write that cannot finish (here its temporary file is blocked, as a full disk
    // would stop it) leaves the last whole body, without a validator, and no stray file.
    blockWith(QStringLiteral("570.bin.tmp"));
    // The temporary file is "<key>.bin.tmp". With that path blocked, this 8192-byte write throws.
    EXPECT_THROW(await(m_cache.writeContentCache(QStringLiteral("570"), QByteArray(8192, 'n'), std::nullopt)),
                 ContentCacheError);
    // The body from the last successful write remains. Its "v2" validator is already gone, so a
    // later revalidation cannot be matched against the old body.
    EXPECT_EQ(await(m_cache.readContentCache(QStringLiteral("570"))), (CachedBlob{"new", std::nullopt}));
    // Removes the blocker so the listing below sees only what the cache itself left behind.
    QDir(path(QStringLiteral("570.bin.tmp"))).removeRecursively();
    // Only the body remains: no validator and no leftover temporary file.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("570.bin")}));
}

TEST_F(ContentCacheTest, UnknownFolderIsAMissAndAFailedWriteUntilTheHostNamesOne)
{
    m_dirs.setUnknown();
    // With no known folder, a read is a logged miss, a write throws StorageError, and a delete is
    // only logged.
    EXPECT_EQ(await(m_cache.readContentCache(QStringLiteral("index"))), std::nullopt);
    EXPECT_THROW(await(m_cache.writeContentCache(QStringLiteral("index"), "body", std::nullopt)), StorageError);
    await(m_cache.deleteContentCache(QStringLiteral("index")));
    EXPECT_EQ(warnings(), (QStringList{QStringLiteral("[content] cache read(index) failed → miss"),
                                       QStringLiteral("[content] cache delete(index) failed")}));

    m_dirs.setRegistered(false);
    // An unregistered folder also gives a miss on read and makes a write throw.
    EXPECT_EQ(await(m_cache.readContentCache(QStringLiteral("index"))), std::nullopt);
    EXPECT_ANY_THROW(await(m_cache.writeContentCache(QStringLiteral("index"), "body", std::nullopt)));

    // A folder that could not be resolved is not remembered.
    m_dirs.setRegistered(true);
    // Naming the support path makes the next write land in m_folder, so the cache adds
    // content_cache to the folder it is given.
    m_dirs.setKnown(m_dirs.supportPath());
    await(m_cache.writeContentCache(QStringLiteral("index"), "body", std::nullopt));
    EXPECT_EQ(fileBytes(QStringLiteral("index.bin")), QByteArray("body"));
}

TEST_F(ContentCacheTest, CopiesShareTheResolvedFolder)
{
    // The copy is taken before anything has been resolved, so the shared folder must live in state
    // both copies point to.
    const ContentCache copy = m_cache;
    await(m_cache.writeContentCache(QStringLiteral("1"), "one", std::nullopt));
    // Moving the known folder after the first resolution changes nothing for either copy, and the
    // lookup count stays at one.
    m_dirs.setKnown(QDir(m_dirs.rootPath()).filePath(QStringLiteral("elsewhere")));
    EXPECT_EQ(await(copy.readContentCache(QStringLiteral("1"))), (CachedBlob{"one", std::nullopt}));
    EXPECT_EQ(m_dirs.lookups(), 1);
}

TEST_F(ContentCacheTest, ANamedPipeInPlaceOfAFileIsAnUnreadableEntryNotAWait)
{
    // Pipes that never get a writer: a read that waited for one would wait for good.
    const auto pipeAt = [&](const QString& name) {
        // Mode 0600 makes a FIFO with no writer. Opening it for reading would block until a writer
        // appears.
        QDir().mkpath(m_folder);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0);
    };
    // Body held by a pipe.
    pipeAt(QStringLiteral("570.bin"));
    putFile(QStringLiteral("730.bin"), "body");
    // Good body, but its validator is a pipe: one unreadable part makes the whole entry a miss.
    pipeAt(QStringLiteral("730.etag"));
    {
        // The watchdog bounds both reads at ten seconds, so a read that blocks on a pipe ends the
        // test instead of hanging it.
        const test::Watchdog watchdog("reading content cache entries held by named pipes", std::chrono::seconds(10));
        EXPECT_EQ(await(m_cache.readContentCache(QStringLiteral("570"))), std::nullopt);
        EXPECT_EQ(await(m_cache.readContentCache(QStringLiteral("730"))), std::nullopt);
    }
    EXPECT_EQ(warnings(), (QStringList{QStringLiteral("[content] cache read(570) failed → miss"),
                                       QStringLiteral("[content] cache read(730) failed → miss")}));
    // A write replaces the pipes with the new entry.
    await(m_cache.writeContentCache(QStringLiteral("570"), "new", QStringLiteral("\"e\"")));
    // The write replaces the pipes, so the entry reads back normally.
    EXPECT_EQ(await(m_cache.readContentCache(QStringLiteral("570"))), (CachedBlob{"new", QStringLiteral("\"e\"")}));
}
