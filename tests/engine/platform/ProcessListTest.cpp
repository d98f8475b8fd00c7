/*
 * Tests process listing in two ways. On Linux, ProcessListLinux is pointed at a temporary folder
 * laid out like the process folder, with pid-named folders and exe links, to check order, skipping
 * and how link targets become paths. Then ProcessList::system() is run against the live process
 * table: from a worker thread, and with a child program that is deleted while it runs.
 */
#include "engine/platform/ProcessList.h"
#if !defined(__APPLE__)
#include "engine/platform/ProcessListLinux.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <system_error>

#include <unistd.h>

using namespace kestrovin;

#if !defined(__APPLE__)
namespace {

// A stand-in for procfs: "<pid>/exe" links whose targets are whatever a row says.
struct FakeProcEntry {
    // The folder's name; some entries are deliberately not positive decimal pids.
    QByteArray name;
    std::optional<QByteArray> exeTarget; // none: the process folder has no link
};

// An ASSERT failing here returns from this helper only; the calling test carries on.
void makeFakeProc(const QString& root, const std::vector<FakeProcEntry>& entries)
{
    for (const FakeProcEntry& entry : entries) {
        const QString folder = root + QLatin1Char('/') + QFile::decodeName(entry.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        if (entry.exeTarget) {
            const QByteArray link = QFile::encodeName(folder) + "/exe";
            ASSERT_EQ(::symlink(entry.exeTarget->constData(), link.constData()), 0) << entry.name.constData();
        }
    }
}

} // namespace

TEST(ProcessListLinux, ReadsEveryProcessLinkInPidOrderAndSkipsWhatCannotBeRead)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QByteArray longTarget = "/games/" + QByteArray(4000, 'x') + "/run";
    // The entries are made out of order. Listing goes by numeric pid, 7, 8, 9, 100, 1000, so text
    // order would put 100 and 1000 before 7.
    makeFakeProc(root.path(), {
        {"1000", QByteArray("/opt/last")},
        {"100", QByteArray("/games/steamapps/common/Game/game.bin")},
        {"7", QByteArray("/usr/bin/replaced (deleted)")},
        {"55", std::nullopt},                      // gone, or a kernel thread: no link
        {"8", QByteArray("/games/caf\xe9/x")},     // not UTF-8
        {"9", longTarget},
        {"0", QByteArray("/not/a/process")},
        {"self", QByteArray("/not/a/process")},
        {"12abc", QByteArray("/not/a/process")},
    });

    const QStringList paths = ProcessListLinux(QFile::encodeName(root.path())).listProcessPaths();

    // The " (deleted)" suffix is dropped, a byte that is not UTF-8 becomes the replacement
    // character, and a target of over 4000 bytes comes back whole. 55, 0, self and 12abc are
    // absent.
    const QStringList expected = {
        QStringLiteral("/usr/bin/replaced"),
        QStringLiteral("/games/caf") + QChar(QChar::ReplacementCharacter) + QStringLiteral("/x"),
        QString::fromLatin1(longTarget),
        QStringLiteral("/games/steamapps/common/Game/game.bin"),
        QStringLiteral("/opt/last"),
    };
    EXPECT_EQ(paths, expected);
}

TEST(ProcessListLinux, FailsWhenTheProcessTableCannotBeRead)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A root that does not exist makes the listing throw instead of answering empty.
    const ProcessListLinux missing(QFile::encodeName(root.path()) + "/none");
    EXPECT_THROW(missing.listProcessPaths(), std::system_error);
}

#endif

namespace {

// Gives an empty string for a path that does not exist.
QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

TEST(ProcessList, FindsThisProgramOnTheRealProcessTableFromAWorker)
{
    const auto list = ProcessList::system();
    // The listing runs on a pool thread, to show it works away from the thread that made the list.
    const QStringList paths = QtConcurrent::run([list] { return list->listProcessPaths(); }).result();

    EXPECT_TRUE(paths.contains(canonical(QCoreApplication::applicationFilePath())));
}

TEST(ProcessList, FindsARealChildUnderAGameFolderUntilItEnds)
{
    const QString sleepProgram = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleepProgram.isEmpty());
    QTemporaryDir library;
    ASSERT_TRUE(library.isValid());
    const QString gameFolder = library.path() + QStringLiteral("/steamapps/common/Some Game");
    ASSERT_TRUE(QDir().mkpath(gameFolder));
    // Canonical, so the expected path carries no symbolic link from the temporary location.
    const QString executable = canonical(gameFolder) + QStringLiteral("/Game.bin");
    // A copy of sleep under a game-like name, so its path can be told apart from any other running
    // program.
    ASSERT_TRUE(QFile::copy(sleepProgram, executable));
    ASSERT_TRUE(QFile::setPermissions(executable, QFile::permissions(executable) | QFile::ExeOwner));

    QProcess game;
    // An argument of 30 keeps it alive through the checks below.
    game.start(executable, {QStringLiteral("30")});
    ASSERT_TRUE(game.waitForStarted());
    EXPECT_TRUE(ProcessList::system()->listProcessPaths().contains(executable));

    // Removed from disk while it runs (a game updated under the player): still listed by its path.
    ASSERT_TRUE(QFile::remove(executable));
    EXPECT_TRUE(ProcessList::system()->listProcessPaths().contains(executable));

    game.kill();
    ASSERT_TRUE(game.waitForFinished());
    // After kill and waitForFinished, its path must no longer be listed.
    EXPECT_FALSE(ProcessList::system()->listProcessPaths().contains(executable));
}
