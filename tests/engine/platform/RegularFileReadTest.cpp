/*
 * Checks readRegularFile, which reads a path only when it leads, through any links, to a regular
 * file. It gives an Outcome of read, missing or unreadable, together with the bytes, the
 * modification time and a reason. A table covers file types, links, missing names and a mode
 * without read permission, each read running under a 5-second Watchdog. Other tests check that a
 * multi-megabyte file comes back whole with its time, and that a size limit refuses larger files
 * without returning their bytes.
 */
#include "engine/platform/RegularFileRead.h"
#include "tests/support/Watchdog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrovin;
using Outcome = RegularFileRead::Outcome;

namespace {

// True only if the file opened and every byte was written.
bool writeRegularFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool makeFifo(const QString& path)
{
    // Mode 0600; fails if the path already exists.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Lets EXPECT_STREQ print outcome names instead of numbers on a mismatch; "?" is for a value
// outside the enum.
const char* outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::read:
        return "read";
    case Outcome::missing:
        return "missing";
    case Outcome::unreadable:
        return "unreadable";
    }
    return "?";
}

} // namespace

TEST(RegularFileRead, ReadsOnlyRegularFilesAndNeverWaitsOnAnOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const QByteArray content = "{\"installationId\":\"0123\"}";
    ASSERT_TRUE(writeRegularFile(at("plain"), content));
    // The pipes never get a writer: a read that waited for one would wait for good.
    ASSERT_TRUE(makeFifo(at("pipe")));

    struct Row {
        const char* what;
        std::function<bool(const QString& path)> make;
        Outcome outcome;
        QByteArray bytes;
        bool skipAsRoot = false;
    };
    // Only something that ends at a regular file is read: a pipe, a folder and /dev/zero are
    // unreadable, while nothing at all and a dangling link are missing.
    const Row rows[] = {
        {"a regular file", [&](const QString& p) { return writeRegularFile(p, content); }, Outcome::read, content},
        {"an empty regular file", [&](const QString& p) { return writeRegularFile(p, {}); }, Outcome::read, {}},
        {"a link to a regular file", [&](const QString& p) { return QFile::link(at("plain"), p); }, Outcome::read, content},
        {"a named pipe", [](const QString& p) { return makeFifo(p); }, Outcome::unreadable, {}},
        {"a link to a named pipe", [&](const QString& p) { return QFile::link(at("pipe"), p); }, Outcome::unreadable, {}},
        {"a folder", [](const QString& p) { return QDir().mkpath(p); }, Outcome::unreadable, {}},
        {"a link to a device", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); },
         Outcome::unreadable, {}},
        {"nothing", [](const QString&) { return true; }, Outcome::missing, {}},
        {"a dangling link", [&](const QString& p) { return QFile::link(at("gone"), p); }, Outcome::missing, {}},
        {"a file whose mode allows no reading",
         [&](const QString& p) { return writeRegularFile(p, content) && ::chmod(QFile::encodeName(p).constData(), 0) == 0; },
         Outcome::unreadable, {}, true},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.skipAsRoot && ::geteuid() == 0)
            continue; // root reads a file whatever its mode
        // Each row gets its own case-N name, so no row finds what an earlier one made; index
        // advances only for rows that run.
        const QString path = dir.filePath(QStringLiteral("case-%1").arg(index++));
        ASSERT_TRUE(row.make(path));
        const test::Watchdog watchdog(std::string("reading ") + row.what, std::chrono::seconds(5));
        const RegularFileRead read = readRegularFile(path);
        EXPECT_STREQ(outcomeName(read.outcome), outcomeName(row.outcome));
        EXPECT_EQ(read.wasRead(), row.outcome == Outcome::read);
        EXPECT_EQ(read.bytes, row.bytes);
        // A valid time and an empty reason go together with exactly the read outcome.
        EXPECT_EQ(read.modified.isValid(), row.outcome == Outcome::read);
        EXPECT_EQ(read.reason.isEmpty(), row.outcome == Outcome::read) << read.reason.toStdString();
    }
    // Under a folder that is not there, or under a file, the name is missing too.
    EXPECT_EQ(readRegularFile(at("no-folder/file")).outcome, Outcome::missing);
    // plain is a file, so nothing can exist beneath it, and the name still counts as missing
    // rather than unreadable.
    EXPECT_EQ(readRegularFile(at("plain/file")).outcome, Outcome::missing);
}

TEST(RegularFileRead, GivesTheWholeFileAndTheTimeOfTheFileItRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    // Larger than any single buffer a reader might start with.
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    ASSERT_TRUE(writeRegularFile(path, bytes));
    // 1,700,000,123,456 ms since the epoch; the read's time must equal it to the millisecond.
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1'700'000'123'456, Qt::UTC);
    {
        // The file is closed at the end of this block, before the read.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    const RegularFileRead read = readRegularFile(path);
    ASSERT_TRUE(read.wasRead()) << read.reason.toStdString();
    EXPECT_EQ(read.bytes, bytes);
    EXPECT_EQ(read.modified, stamp);
}

TEST(RegularFileRead, AFileLargerThanTheLimitIsUnreadableAndNotTakenIn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sized.bin"));
    struct Row {
        const char* what;
        qint64 size;
        qint64 limit;
        Outcome outcome;
    };
    // The limit is inclusive: 4096 bytes against 4096 is read, 4097 is not, and an empty file
    // passes even a limit of 0.
    const Row rows[] = {
        {"at the limit", 4096, 4096, Outcome::read},
        {"one byte over", 4097, 4096, Outcome::unreadable},
        {"empty, with no room at all", 0, 0, Outcome::read},
        // Sparse: its size says 300 MB without taking the disk; a read of it would take
        // that much memory.
        {"300 MB against 4 MiB", 300'000'000, 4 * 1024 * 1024, Outcome::unreadable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(writeRegularFile(path, {}));
        // truncate sets the size without writing any data.
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), off_t(row.size)), 0);
        const RegularFileRead read = readRegularFile(path, row.limit);
        EXPECT_STREQ(outcomeName(read.outcome), outcomeName(row.outcome));
        // An unreadable file gives no bytes at all, not the first limit bytes.
        EXPECT_EQ(read.bytes.size(), row.outcome == Outcome::read ? row.size : 0);
        if (row.outcome == Outcome::unreadable) {
            EXPECT_EQ(read.reason, QStringLiteral("larger than %1 bytes").arg(row.limit));
        }
    }
#ifdef __linux__
    // A file whose size says 0 but that gives more (as the kernel's do) is cut off at the
    // limit just the same.
    const RegularFileRead grown = readRegularFile(QStringLiteral("/proc/self/status"), 16);
    EXPECT_STREQ(outcomeName(grown.outcome), outcomeName(Outcome::unreadable));
    EXPECT_TRUE(grown.bytes.isEmpty());
    // Read without that limit it gives more than 16 bytes, so the refusal above came from the
    // limit.
    EXPECT_TRUE(readRegularFile(QStringLiteral("/proc/self/status")).bytes.size() > 16);
#endif
}
