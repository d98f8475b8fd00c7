/*
 * Drives FolderWatch against real temporary folders and the real event loop. Each test opens a
 * watch on a folder and connects a Recorder to its changed, failed and ended signals right away,
 * before it changes the disk. It then spins the loop with spinUntil until the expected report
 * arrives or the wait runs out. The cases cover each kind of change made inside the folder,
 * entries of sub-folders that must stay unreported, the folder or the one above it going away,
 * harmless changes around it, paths that are refused, a slot deleting the watch, and a kernel
 * queue overflow.
 */
#include "engine/platform/FolderWatch.h"
#include "tests/support/Await.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

using namespace kestrovin;
using kestrovin::test::spinUntil;
using Kind = FolderWatchEvent::Kind;

namespace {

// Everything one watch reported, in order.
struct Recorder {
    // Every changed payload in arrival order; saw and sawName search it from the start each time.
    std::vector<FolderWatchEvent> events;
    QStringList failures;
    int ends = 0;

    // The watch is the context object of each connection, so Qt drops all three connections when
    // the watch is deleted.
    void follow(FolderWatch& watch)
    {
        QObject::connect(&watch, &FolderWatch::changed, &watch, [this](const FolderWatchEvent& e) { events.push_back(e); });
        QObject::connect(&watch, &FolderWatch::failed, &watch, [this](const QString& m) { failures.append(m); });
        QObject::connect(&watch, &FolderWatch::ended, &watch, [this] { ++ends; });
    }

    // Uses FolderWatchEvent equality, so kind and path must both match: a deleted report for a.bin
    // does not satisfy a wanted modified for a.bin.
    bool saw(const FolderWatchEvent& wanted) const
    {
        return std::find(events.begin(), events.end(), wanted) != events.end();
    }
    // Matches on the file name alone and ignores the kind, so any report naming the entry counts.
    bool sawName(const QString& name) const
    {
        return std::any_of(events.begin(), events.end(), [&](const FolderWatchEvent& e) { return e.fileName() == name; });
    }
};

// Truncate makes a second write to an existing file change its content rather than append to it.
// The result is false only when open fails; the write itself is not checked.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(data);
    file.close();
    return true;
}

// A folder that is watched, one level below the folder `way`, and a folder beside
// them (same file system) that is not.
struct WatchedFolder {
    QTemporaryDir root;
    QString way;
    QString folder;
    QString outside;

    // Paths are built from the canonical form of the temporary root, so expected paths carry no
    // symbolic link from the temporary location.
    WatchedFolder()
    {
        way = QFileInfo(root.path()).canonicalFilePath() + QStringLiteral("/way");
        folder = way + QStringLiteral("/stats");
        outside = QFileInfo(root.path()).canonicalFilePath() + QStringLiteral("/outside");
        // mkpath makes both way and stats in one call.
        QDir().mkpath(folder);
        QDir().mkpath(outside);
    }
    QString in(const QString& name) const { return folder + QLatin1Char('/') + name; }
};

// One row: before shapes the folder before the watch opens, so its changes are never reported, and
// action runs once the Recorder is connected.
struct ChangeCase {
    const char* what;
    std::function<void(const WatchedFolder&)> before; // runs before the watch starts
    std::function<void(const WatchedFolder&)> action;
    Kind kind;
    const char* name;
};

} // namespace

TEST(FolderWatch, ReportsEachKindOfChangeByName)
{
    const auto nothing = [](const WatchedFolder&) {};
    const auto existing = [](const WatchedFolder& f) { writeFile(f.in(QStringLiteral("a.bin")), "old"); };
    // A rename within the folder is checked twice, once per name: the new name as movedIn and the
    // old name as deleted. A move out of the folder is reported as deleted, and a mode change as
    // modified.
    const std::vector<ChangeCase> cases = {
        {"a file is created", nothing,
         [](const WatchedFolder& f) { writeFile(f.in(QStringLiteral("a.bin")), "new"); }, Kind::created, "a.bin"},
        {"a file is written and closed", existing,
         [](const WatchedFolder& f) { writeFile(f.in(QStringLiteral("a.bin")), "newer"); }, Kind::modified, "a.bin"},
        {"a file is renamed into the folder", nothing,
         [](const WatchedFolder& f) {
             // The file is first made in outside, a folder on the same file system, so the only
             // thing that happens inside the watched folder is the rename itself.
             writeFile(f.outside + QStringLiteral("/tmp.bin"), "x");
             QFile::rename(f.outside + QStringLiteral("/tmp.bin"), f.in(QStringLiteral("c.bin")));
         },
         Kind::movedIn, "c.bin"},
        {"a file is renamed within the folder (new name)", existing,
         [](const WatchedFolder& f) { QFile::rename(f.in(QStringLiteral("a.bin")), f.in(QStringLiteral("b.bin"))); },
         Kind::movedIn, "b.bin"},
        {"a file is renamed within the folder (old name)", existing,
         [](const WatchedFolder& f) { QFile::rename(f.in(QStringLiteral("a.bin")), f.in(QStringLiteral("b.bin"))); },
         Kind::deleted, "a.bin"},
        {"a file is moved out of the folder", existing,
         [](const WatchedFolder& f) { QFile::rename(f.in(QStringLiteral("a.bin")), f.outside + QStringLiteral("/a.bin")); },
         Kind::deleted, "a.bin"},
        {"a file is deleted", existing,
         [](const WatchedFolder& f) { QFile::remove(f.in(QStringLiteral("a.bin"))); }, Kind::deleted, "a.bin"},
        {"a file's attributes change", existing,
         [](const WatchedFolder& f) {
             // Only the mode changes, with no write, yet the row expects modified.
             QFile::setPermissions(f.in(QStringLiteral("a.bin")), QFileDevice::ReadOwner);
         },
         Kind::modified, "a.bin"},
        {"a sub-folder is made", nothing,
         [](const WatchedFolder& f) { QDir().mkpath(f.in(QStringLiteral("sub"))); }, Kind::created, "sub"},
    };

    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder and watch for each row, so a report left over from one row cannot satisfy
        // the next.
        WatchedFolder f;
        ASSERT_TRUE(f.root.isValid());
        c.before(f);
        const std::unique_ptr<FolderWatch> watch = FolderWatch::open(f.folder);
        Recorder recorder;
        recorder.follow(*watch);

        c.action(f);

        const FolderWatchEvent wanted{c.kind, f.in(QString::fromUtf8(c.name))};
        // Seeing the event is not enough: the watch must also report no failure and must not have
        // ended.
        EXPECT_TRUE(spinUntil([&] { return recorder.saw(wanted); }, 3000));
        EXPECT_TRUE(recorder.failures.isEmpty());
        EXPECT_EQ(recorder.ends, 0);
        EXPECT_FALSE(watch->hasEnded());
    }
}

TEST(FolderWatch, LeavesOutEntriesOfSubFolders)
{
    WatchedFolder f;
    ASSERT_TRUE(QDir().mkpath(f.in(QStringLiteral("sub"))));
    const std::unique_ptr<FolderWatch> watch = FolderWatch::open(f.folder);
    Recorder recorder;
    recorder.follow(*watch);

    // deep.bin is written before top.bin, so by the time top.bin is seen, a report about deep.bin
    // would have had its chance to arrive first.
    ASSERT_TRUE(writeFile(f.in(QStringLiteral("sub/deep.bin")), "x"));
    ASSERT_TRUE(writeFile(f.in(QStringLiteral("top.bin")), "x"));

    ASSERT_TRUE(spinUntil([&] { return recorder.sawName(QStringLiteral("top.bin")); }, 3000));
    EXPECT_FALSE(recorder.sawName(QStringLiteral("deep.bin")));
}

TEST(FolderWatch, EndsOnceWhenTheFolderGoesAway)
{
    // The last row recreates a folder at the same path, so the path alone cannot show that the
    // watched folder is still there.
    const std::vector<std::pair<const char*, std::function<bool(const WatchedFolder&)>>> cases = {
        {"removed", [](const WatchedFolder& f) { return QDir(f.folder).removeRecursively(); }},
        {"moved", [](const WatchedFolder& f) { return QDir().rename(f.folder, f.outside + QStringLiteral("/moved")); }},
        {"the folder above it removed", [](const WatchedFolder& f) { return QDir(f.way).removeRecursively(); }},
        {"the folder above it moved, and a folder of its name made in its place",
         [](const WatchedFolder& f) {
             return QDir().rename(f.way, f.outside + QStringLiteral("/moved")) && QDir().mkpath(f.folder);
         }},
    };
    for (const auto& [what, goAway] : cases) {
        SCOPED_TRACE(what);
        WatchedFolder f;
        ASSERT_TRUE(writeFile(f.in(QStringLiteral("a.bin")), "x"));
        const std::unique_ptr<FolderWatch> watch = FolderWatch::open(f.folder);
        Recorder recorder;
        recorder.follow(*watch);

        ASSERT_TRUE(goAway(f));

        // The first end is awaited before checking hasEnded and folderWentAway, which must both
        // hold once ended has been emitted.
        ASSERT_TRUE(spinUntil([&] { return recorder.ends > 0; }, 3000));
        EXPECT_TRUE(watch->hasEnded());
        EXPECT_TRUE(watch->folderWentAway());
        EXPECT_TRUE(recorder.failures.isEmpty());
        // A folder of the same name made afterwards is not this watch's any more.
        ASSERT_TRUE(QDir().mkpath(f.folder));
        ASSERT_TRUE(writeFile(f.in(QStringLiteral("later.bin")), "x"));
        // Runs the loop for another 100 so that any late signal lands; ends must stay at exactly
        // one, and later.bin must stay unseen.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        EXPECT_EQ(recorder.ends, 1);
        EXPECT_FALSE(recorder.sawName(QStringLiteral("later.bin")));
    }
}

TEST(FolderWatch, GoesOnWhileTheFoldersAboveItOnlyChangeBesideIt)
{
    WatchedFolder f;
    const std::unique_ptr<FolderWatch> watch = FolderWatch::open(f.folder);
    Recorder recorder;
    recorder.follow(*watch);

    // Entries beside the folder and beside the folder above it come and go, and the
    // folder above changes its mode: none of it moves the folder from its path.
    ASSERT_TRUE(QDir().mkpath(f.way + QStringLiteral("/beside")));
    ASSERT_TRUE(QDir().rename(f.way + QStringLiteral("/beside"), f.way + QStringLiteral("/renamed")));
    ASSERT_TRUE(QDir(f.way + QStringLiteral("/renamed")).removeRecursively());
    ASSERT_TRUE(QDir().rename(f.outside, f.outside + QStringLiteral(".2")));
    // Changes only the mode of the folder above; its name and place stay the same.
    ASSERT_EQ(::chmod(QFile::encodeName(f.way).constData(), 0750), 0);
    ASSERT_TRUE(writeFile(f.in(QStringLiteral("after.bin")), "x"));

    ASSERT_TRUE(spinUntil([&] { return recorder.sawName(QStringLiteral("after.bin")); }, 3000));
    EXPECT_EQ(recorder.ends, 0);
    EXPECT_FALSE(watch->hasEnded());
}

TEST(FolderWatch, RefusesWhatCannotBeWatched)
{
    WatchedFolder f;
    ASSERT_TRUE(writeFile(f.in(QStringLiteral("file.bin")), "x"));
    EXPECT_THROW(FolderWatch::open(f.in(QStringLiteral("missing"))), std::system_error);
    EXPECT_THROW(FolderWatch::open(f.in(QStringLiteral("file.bin"))), std::system_error);
}

TEST(FolderWatch, ASlotMayDeleteTheWatch)
{
    WatchedFolder f;
    // Released from the unique_ptr so the slot alone deletes the watch; the QPointer turns null
    // once it is gone.
    auto watch = FolderWatch::open(f.folder).release();
    QPointer<FolderWatch> alive(watch);
    int changes = 0;
    QObject::connect(watch, &FolderWatch::changed, [&](const FolderWatchEvent&) {
        ++changes;
        // Deletes from inside the emission; the other events already read must not be delivered to
        // the freed object.
        delete watch;
    });

    // Several events arrive in one read; the rest must not reach the deleted watch.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(writeFile(f.in(QStringLiteral("f%1.bin").arg(i)), "x"));

    ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }, 3000));
    // A further 50 of event processing catches any late delivery; changes must still be one.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(changes, 1);
}

TEST(FolderWatch, ReportsAQueueOverflowAsAFailureAndGoesOn)
{
    // The kernel's per-instance limit on queued inotify events; without it the test is skipped.
    QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    if (!limitFile.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no inotify queue limit to overflow";
    const int limit = limitFile.readAll().trimmed().toInt();
    // Keeps the loop below short enough, for example at most 100000 mode changes.
    if (limit <= 0 || limit > 100000)
        GTEST_SKIP() << "inotify queue limit too large to overflow quickly: " << limit;

    WatchedFolder f;
    const std::unique_ptr<FolderWatch> watch = FolderWatch::open(f.folder);
    Recorder recorder;
    recorder.follow(*watch);

    // Without the event loop running nothing is read, so the kernel's queue fills up.
    // Two files take turns, since the kernel folds an event into an equal one just before it.
    const QByteArray names[] = {QFile::encodeName(f.in(QStringLiteral("a"))), QFile::encodeName(f.in(QStringLiteral("b")))};
    for (const QByteArray& name : names)
        ASSERT_TRUE(writeFile(QFile::decodeName(name), "x"));
    // limit + 1 mode changes on top of the two writes push the queue past the limit. With a limit
    // of 16384, that means 16385 chmod calls, alternating between a and b.
    for (int i = 0; i <= limit; ++i)
        ASSERT_EQ(::chmod(names[i % 2].constData(), 0600), 0);

    ASSERT_TRUE(spinUntil([&] { return !recorder.failures.isEmpty(); }, 5000));
    // The overflow arrives as a failed signal whose message contains "overflowed", not as ended.
    EXPECT_TRUE(recorder.failures.first().contains(QStringLiteral("overflowed")));
    EXPECT_EQ(recorder.ends, 0);

    // After the overflow the watch must keep reporting new changes.
    ASSERT_TRUE(writeFile(f.in(QStringLiteral("after.bin")), "x"));
    EXPECT_TRUE(spinUntil([&] { return recorder.sawName(QStringLiteral("after.bin")); }, 3000));
}
