#include "host/HostApplication.h"
#include "host/MainWindow.h"
#include "tests/host/HostChildProgram.h"
#include "tests/support/ChildTestRun.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

using namespace kestrovin;

namespace {

// Each case runs the host in a program of its own, on a generated Steam home, and ends
// it as a user does once the program has come as far as the case needs.
const char* const exitScenario = "KESTROVIN_CLEAN_EXIT_CHILD";
const char* const windowShownLine = "[clean-exit child] window shown";

// Writes a line the first time the main window shows, for the parent to wait on.
class FirstShowReporter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_reported && event->type() == QEvent::Show && qobject_cast<host::MainWindow*>(watched)) {
            m_reported = true;
            std::fprintf(stderr, "%s\n", windowShownLine);
            std::fflush(stderr);
        }
        return false;
    }

private:
    bool m_reported = false;
};

struct ExitRun : test::ChildTestRun {
    bool reachedTrigger = false;
};

// Starts the child, waits until its output holds `trigger` `times` times, then asks it to
// end with a termination signal (the host closes its window on it, as on the user's
// close) and waits for it to end. Every wait is bounded.
ExitRun terminateOnceReached(const QString& scenario, const QString& trigger, int times = 1)
{
    QProcess child;
    test::startChildTestProgram(child, QStringLiteral("CleanExitChild.*"), {{QString::fromLatin1(exitScenario), scenario}});
    QString output;
    bool reachedTrigger = false;
    const QDeadlineTimer started(120'000);
    while (!reachedTrigger && child.state() != QProcess::NotRunning && !started.hasExpired()) {
        child.waitForReadyRead(100);
        output += QString::fromLocal8Bit(child.readAll());
        reachedTrigger = output.count(trigger) >= times;
    }
    if (reachedTrigger)
        child.terminate();
    ExitRun run{test::finishChildTestProgram(child, 60'000, std::move(output))};
    run.reachedTrigger = reachedTrigger;
    return run;
}

void expectEndedCleanly(const ExitRun& run)
{
    const std::string output = run.output.toStdString();
    EXPECT_TRUE(run.reachedTrigger) << output;
    EXPECT_TRUE(run.ended) << output;
    EXPECT_FALSE(run.crashed) << output;
    EXPECT_EQ(run.exitCode, 0) << output;
    EXPECT_FALSE(run.output.contains(QStringLiteral("LeakSanitizer"))) << output;
}

} // namespace

// The child side: runs only inside a program started by the cases below.
TEST(CleanExitChild, Run)
{
    const QString scenario = qEnvironmentVariable(exitScenario);
    if (scenario.isEmpty())
        GTEST_SKIP() << "runs only in a child program";
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    test::prepareHostChildSteamHome();

    // A named pipe where a file the program reads at start belongs: nobody ever writes
    // to it.
    const auto pipeAt = [](const QString& path) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(!QFileInfo::exists(path) || QFile::remove(path));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    };
    const QString supportFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (scenario == QLatin1String("settings-pipe"))
        pipeAt(QDir(supportFolder).filePath(QStringLiteral("settings.json")));
    if (scenario == QLatin1String("installation-pipe"))
        pipeAt(QDir(supportFolder).filePath(QStringLiteral("installation.json")));
    if (scenario == QLatin1String("loginusers-pipe"))
        pipeAt(QDir::homePath() + QStringLiteral("/Library/Application Support/Steam/config/loginusers.vdf"));
    // Pooled work stuck for good, as on a disk that never answers. It takes a thread of
    // its own, so that the rest of the program keeps the pool it has on this machine
    // (one thread on a single core).
    QSemaphore never;
    if (scenario == QLatin1String("stuck-pool")) {
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->setMaxThreadCount(pool->maxThreadCount() + 1);
        pool->start([&never] { never.acquire(); });
    }

    FirstShowReporter reporter;
    app->installEventFilter(&reporter);
    const int status = host::runMainLoop(*app, test::hostChildAppLibrary());
    app->removeEventFilter(&reporter);
    EXPECT_EQ(status, 0);
}

TEST(HostCleanExit, EndsOnASteamHomeWithNoTimerOrCoroutineLeftBehind)
{
    // The sanitizer build reports every timer and coroutine frame still pending as the
    // program ends, and fails the child for it.
    struct Row {
        const char* when;
        QString trigger;
        int times;
    };
    // Every service refuses the connection, so each read of a game's player stats starts
    // with a Community request that fails; the reads are a second apart, and forty games
    // keep the rest waiting for their turn long after the third. (Whether the Web API
    // request that follows is sent or muted depends on which failure came first, so it
    // cannot mark the moment.)
    const Row rows[] = {
        {"as soon as the root app runs", QStringLiteral("[startup] root app handed to the engine"), 1},
        {"while player-stats reads wait for their turn", QStringLiteral("transport failure"), 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.when);
        const ExitRun run = terminateOnceReached(QStringLiteral("steam-home"), row.trigger, row.times);
        expectEndedCleanly(run);
        EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run.output.toStdString();
    }
}

TEST(HostCleanExit, AFileThatWouldBlockNeitherHidesTheWindowNorHoldsTheExit)
{
    // Each file is a named pipe that never gets a writer; a read that waited for one
    // would keep the window from showing until the child is killed.
    const char* const scenarios[] = {"settings-pipe", "installation-pipe", "loginusers-pipe"};
    for (const char* scenario : scenarios) {
        SCOPED_TRACE(scenario);
        const ExitRun run = terminateOnceReached(QString::fromLatin1(scenario), QString::fromLatin1(windowShownLine));
        expectEndedCleanly(run);
        EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run.output.toStdString();
    }
}

TEST(HostCleanExit, PooledWorkThatNeverEndsDoesNotHoldTheExit)
{
    const ExitRun run = terminateOnceReached(QStringLiteral("stuck-pool"), QString::fromLatin1(windowShownLine));
    expectEndedCleanly(run);
    // The program ends without the destructors that would wait for the stuck task again.
    EXPECT_TRUE(run.output.contains(QStringLiteral("Stopped waiting for"))) << run.output.toStdString();
}
