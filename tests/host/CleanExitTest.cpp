#include "engine/channels/ChannelNames.h"
#include "engine/channels/ChannelRegistry.h"
#include "host/HostApplication.h"
#include "host/MainWindow.h"
#include "host/plugins/SqlitePlugin.h"
#include "tests/host/HostChildProgram.h"
#include "tests/support/Await.h"
#include "tests/support/ChildTestRun.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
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

// Statements on a database of the test's own, sent through the program's SQLite channel
// at once: the first is held under way until the program ends, the others wait behind it.
const QString heldStatement = QStringLiteral("SELECT 'held' AS kept");
const QString queuedStatement = QStringLiteral("SELECT 'queued' AS kept");
const char* const statementHeldLine = "[clean-exit child] statement held";
constexpr int queuedStatements = 3;

// What each statement was answered: the row it read, or the code of its error.
struct StatementAnswers {
    QStringList answers = QStringList(1 + queuedStatements, QStringLiteral("(none yet)"));
};

QCoro::Task<> noteAnswer(QCoro::Task<QVariant> call, std::shared_ptr<StatementAnswers> answers, int index)
{
    try {
        const QVariant answer = co_await std::move(call);
        answers->answers[index] =
            answer.toMap().value(QStringLiteral("rows")).toList().value(0).toMap().value(QStringLiteral("kept")).toString();
    } catch (const PlatformException& e) {
        answers->answers[index] = e.error().code;
    }
}

QCoro::Task<> sendStatements(std::shared_ptr<StatementAnswers> answers)
{
    const QPointer<ChannelRegistry> registry = ChannelRegistry::instance();
    const QString channel = QString::fromLatin1(channels::sqlite);
    const QVariantMap where{{QStringLiteral("path"), QDir::home().filePath(QStringLiteral("held.db"))}};
    const int database = (co_await registry->invoke(channel, QStringLiteral("open"), where)).toInt();
    if (!registry)
        co_return;
    for (int index = 0; index <= queuedStatements; ++index) {
        const QVariantMap statement{{QStringLiteral("database"), database},
                                    {QStringLiteral("sql"), index == 0 ? heldStatement : queuedStatement},
                                    {QStringLiteral("parameters"), QVariantList()}};
        noteAnswer(registry->invoke(channel, QStringLiteral("query"), statement), answers, index);
    }
}

// Sends the statements once the main window shows, and lets the held one go on once
// the window has been closed.
class StatementsAtExit : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!qobject_cast<host::MainWindow*>(watched))
            return false;
        if (event->type() == QEvent::Show && !m_sent) {
            m_sent = true;
            sendStatements(answers);
        }
        if (event->type() == QEvent::Hide)
            windowGone.release();
        return false;
    }

    const std::shared_ptr<StatementAnswers> answers = std::make_shared<StatementAnswers>();
    QSemaphore windowGone;

private:
    bool m_sent = false;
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

    // A statement still under way as the window goes, and more queued behind it. The
    // held one takes a second longer than the window, well past the program's end had
    // nothing waited for it.
    StatementsAtExit statements;
    if (scenario == QLatin1String("sqlite-at-exit")) {
        app->installEventFilter(&statements);
        host::SqlitePlugin::setStatementProbeForTests([&statements](const QString& sql) {
            if (sql != heldStatement)
                return;
            std::fprintf(stderr, "%s\n", statementHeldLine);
            std::fflush(stderr);
            statements.windowGone.tryAcquire(1, 60'000);
            QThread::msleep(1000);
        });
    }

    FirstShowReporter reporter;
    app->installEventFilter(&reporter);
    const int status = host::runMainLoop(*app, test::hostChildAppLibrary());
    app->removeEventFilter(&reporter);
    EXPECT_EQ(status, 0);

    if (scenario == QLatin1String("sqlite-at-exit")) {
        app->removeEventFilter(&statements);
        host::SqlitePlugin::setStatementProbeForTests(nullptr);
        // Every answer came before the program went on; here they only reach their callers.
        test::drainEvents();
        EXPECT_EQ(statements.answers->answers,
                  (QStringList{QStringLiteral("held"), QString::fromLatin1(channel_errors::cancelled),
                               QString::fromLatin1(channel_errors::cancelled),
                               QString::fromLatin1(channel_errors::cancelled)}));
    }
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

TEST(HostCleanExit, DatabaseWorkAtTheEndFinishesOrIsCancelledBeforeTheDatabasesClose)
{
    // The program is asked to end while the held statement is under way.
    const ExitRun run = terminateOnceReached(QStringLiteral("sqlite-at-exit"), QString::fromLatin1(statementHeldLine));
    expectEndedCleanly(run);
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("Stopped waiting for"))) << run.output.toStdString();
}

TEST(HostCleanExit, PooledWorkThatNeverEndsDoesNotHoldTheExit)
{
    const ExitRun run = terminateOnceReached(QStringLiteral("stuck-pool"), QString::fromLatin1(windowShownLine));
    expectEndedCleanly(run);
    // The program ends without the destructors that would wait for the stuck task again.
    EXPECT_TRUE(run.output.contains(QStringLiteral("Stopped waiting for"))) << run.output.toStdString();
}
