/*
 * Tests atomic file writes and InstallationIdStore. A write goes to path plus ".tmp" and is
 * renamed over the target, so a failure throws StorageError and leaves the old contents. The store
 * reads installation.json from the folder that FakeStandardDirs names. It makes and saves a new
 * 32-hex-digit id when that file is missing, unusable or not a regular file, and keeps the id in
 * memory after the first answer. When the folder is unknown or the write fails, each store holds
 * an id of its own.
 */
#include "app/core/AtomicFileWrite.h"
#include "app/core/InstallationIdStore.h"
#include "app/core/StorageError.h"
#include "tests/support/FakeStandardDirs.h"
#include "tests/app/core/TestFiles.h"
#include "tests/support/Await.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sys/stat.h>

using namespace kestrovin;
using kestrovin::test::await;
using kestrovin::test::FakeStandardDirs;
using kestrovin::test::readAll;
using kestrovin::test::writeRaw;

namespace {

bool isWellFormedId(const QString& id)
{
    // Anchored at both ends: exactly 32 lowercase hex digits, so uppercase letters or extra
    // characters fail.
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    return form.match(id).hasMatch();
}

} // namespace

TEST(AtomicFileWrite, ReplacesTheTargetAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.json"));
    writeFileAtomically(path, "old");
    // The background form is awaited before reading, so its result is on disk when checked.
    await(writeFileAtomicallyInBackground(path, "new"));
    EXPECT_EQ(readAll(path), "new");
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
}

TEST(AtomicFileWrite, FailuresLeaveTheTargetAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.json"));
    writeFileAtomically(path, "kept");

    // A folder named like the temporary file: it cannot be created.
    QDir().mkpath(path + QStringLiteral(".tmp"));
    // Both the direct and the background write throw, and neither touches the target.
    EXPECT_THROW(writeFileAtomically(path, "lost"), StorageError);
    EXPECT_THROW(await(writeFileAtomicallyInBackground(path, "lost")), StorageError);
    EXPECT_EQ(readAll(path), "kept");
    // Removing the blocking folder lets the next case start without it.
    QDir(path + QStringLiteral(".tmp")).removeRecursively();

    // A folder where the target is: the rename fails and the temporary file goes.
    const QString folderTarget = dir.filePath(QStringLiteral("b.json"));
    // A non-empty folder at the target's path makes the final rename fail.
    QDir().mkpath(folderTarget + QStringLiteral("/inside"));
    EXPECT_THROW(writeFileAtomically(folderTarget, "x"), StorageError);
    // Even when the rename fails, the temporary file that was written is removed.
    EXPECT_FALSE(QFile::exists(folderTarget + QStringLiteral(".tmp")));
}

TEST(InstallationId, IsMadeOnceStoredCompactlyAndReused)
{
    FakeStandardDirs dirs;
    InstallationIdStore first;
    const QString id = await(first.getInstallationId());
    EXPECT_TRUE(isWellFormedId(id)) << id.toStdString();
    // The file is compact JSON, with no spaces and no trailing newline.
    EXPECT_EQ(readAll(dirs.file(QStringLiteral("installation.json"))), "{\"installationId\":\"" + id.toUtf8() + "\"}");
    EXPECT_FALSE(QFile::exists(dirs.file(QStringLiteral("installation.json.tmp"))));
    EXPECT_EQ(first.cachedId(), id);

    InstallationIdStore second;
    // A fresh store reads the saved id from the file instead of making a new one.
    EXPECT_EQ(await(second.getInstallationId()), id);
    // Once known, the store answers from memory, even when the file changes.
    writeRaw(dirs.file(QStringLiteral("installation.json")), R"({"installationId":"other"})");
    EXPECT_EQ(await(second.getInstallationId()), id);
    EXPECT_EQ(await(second.getInstallationId()), id); // answering from memory keeps the id
    InstallationIdStore third;
    // A third store has nothing in memory and reads the file as it is, so a read id need not have
    // the generated hex form.
    EXPECT_EQ(await(third.getInstallationId()), QStringLiteral("other"));
}

TEST(InstallationId, UnusableFilesAreReplacedByANewId)
{
    // Each content must be refused: an empty, numeric or null id, a missing key, a top-level
    // array, text that is not JSON, and an empty file, among others.
    const QByteArray unusable[] = {
        R"({"installationId":""})", R"({"installationId":42})", R"({"installationId":null})", R"({"other":"x"})",
        R"(["abc"])", "not json", "{\"installationId\":\"\xff\"}", "",
    };
    for (const QByteArray& content : unusable) {
        // A new temporary folder for each row keeps rows from seeing each other's file.
        FakeStandardDirs dirs;
        const QString path = dirs.file(QStringLiteral("installation.json"));
        ASSERT_TRUE(writeRaw(path, content));
        InstallationIdStore store;
        const QString id = await(store.getInstallationId());
        EXPECT_TRUE(isWellFormedId(id)) << content.constData();
        EXPECT_EQ(readAll(path), "{\"installationId\":\"" + id.toUtf8() + "\"}") << content.constData();
    }
}

TEST(InstallationId, WithoutAUsableFolderEachStoreMakesItsOwnId)
{
    FakeStandardDirs unknown;
    unknown.setUnknown();
    // With the folder unknown, no file path can be resolved at all.
    EXPECT_EQ(await(InstallationIdStore::installationIdFile()), std::nullopt);
    InstallationIdStore a;
    InstallationIdStore b;
    const QString idA = await(a.getInstallationId());
    EXPECT_TRUE(isWellFormedId(idA));
    // With no file to share, two stores get different ids, yet each keeps its own id across calls.
    EXPECT_NE(await(b.getInstallationId()), idA);
    EXPECT_EQ(await(a.getInstallationId()), idA);
}

TEST(InstallationId, AWriteThatFailsKeepsTheIdInMemoryOnly)
{
    {
        FakeStandardDirs blocked;
        // A plain file in place of the folder still yields a well-formed id, held only in memory.
        blocked.blockFolderWithFile();
        InstallationIdStore store;
        EXPECT_TRUE(isWellFormedId(await(store.getInstallationId())));
    }
    FakeStandardDirs dirs;
    const QString path = dirs.file(QStringLiteral("installation.json"));
    // A folder at the file's path makes the save fail. The two stores then differ, which shows
    // that neither saved, and no temporary file is left behind.
    QDir().mkpath(path); // a folder in the way of the file
    InstallationIdStore first;
    InstallationIdStore second;
    const QString id = await(first.getInstallationId());
    EXPECT_TRUE(isWellFormedId(id));
    EXPECT_NE(await(second.getInstallationId()), id);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
}

TEST(InstallationId, GeneratedIdsAreHexAndDiffer)
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = InstallationIdStore::generateInstallationId();
        ASSERT_TRUE(isWellFormedId(id)) << id.toStdString();
        seen.insert(id);
    }
    // All 200 ids must be distinct, so generation does not repeat a value.
    EXPECT_EQ(seen.size(), 200);
}

TEST(InstallationId, AFileThatIsNoRegularFileIsReplacedByANewIdWithoutWaiting)
{
    // Named pipes that never get a writer: a read that waited for one would wait for good.
    struct Row {
        const char* what;
        std::function<bool(const QString& path, const QString& folder)> make;
    };
    // Creates a named pipe with owner-only access and reports whether mkfifo succeeded.
    const auto makeFifo = [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; };
    const Row rows[] = {
        {"a named pipe", [&](const QString& path, const QString&) { return makeFifo(path); }},
        {"a link to a named pipe",
         [&](const QString& path, const QString& folder) {
             return makeFifo(folder + QStringLiteral("/pipe")) && QFile::link(folder + QStringLiteral("/pipe"), path);
         }},
        {"a link to a device", [](const QString& path, const QString&) { return QFile::link(QStringLiteral("/dev/zero"), path); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeStandardDirs dirs;
        const QString path = dirs.file(QStringLiteral("installation.json"));
        ASSERT_TRUE(QDir().mkpath(dirs.supportPath()));
        ASSERT_TRUE(row.make(path, dirs.supportPath()));
        // Fails the test if getting the id takes over 10 seconds, which is how a read blocked on a
        // pipe with no writer would show.
        const test::Watchdog watchdog(std::string("getting the id beside ") + row.what, std::chrono::seconds(10));
        InstallationIdStore store;
        const QString id = await(store.getInstallationId());
        EXPECT_TRUE(isWellFormedId(id)) << id.toStdString();
        // The new id takes the name's place as a regular file.
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        EXPECT_EQ(readAll(path), "{\"installationId\":\"" + id.toUtf8() + "\"}");
    }
}
