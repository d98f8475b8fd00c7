#include "engine/view/EngineView.h"
#include "host/HostApplication.h"
#include "host/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace kestrovin;

namespace {

// Each start of the host runs in a program of its own: start-up registers services for
// the process, and what happens as the application object goes is part of the test.
const char* const childScenario = "KESTROVIN_HOST_CHILD";
const char* const childArgument = "KESTROVIN_HOST_CHILD_ARG";

host::MainWindow* mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<host::MainWindow*>(widget))
            return window;
    }
    return nullptr;
}

bool appEntered(host::MainWindow* window)
{
    return window && window->engineView() && window->engineView()->entryCalls() > 0;
}

bool rootAppShown(host::MainWindow* window)
{
    if (!appEntered(window))
        return false;
    const QWidget* root = window->engineView()->rootWidget();
    return root && QByteArray(root->metaObject()->className()) == "kestrovin::RootApp";
}

struct ChildRun {
    int exitCode = -1;
    bool crashed = true;
    QString output;
};

ChildRun runChild(const QString& scenario, const QString& argument = {})
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childScenario), scenario);
    environment.insert(QString::fromLatin1(childArgument), argument);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=HostChild.*")});
    ChildRun run;
    if (!child.waitForFinished(180'000)) {
        child.kill();
        child.waitForFinished();
        run.output = QStringLiteral("(did not end)\n");
    }
    run.output += QString::fromLocal8Bit(child.readAll());
    run.crashed = child.exitStatus() == QProcess::CrashExit;
    run.exitCode = child.exitCode();
    return run;
}

void expectCleanRun(const ChildRun& run)
{
    EXPECT_FALSE(run.crashed) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("start-up failed"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("QFontDatabase"))) << run.output.toStdString();
}

} // namespace

// The child side: runs only inside a program started by the cases below.
TEST(HostChild, Run)
{
    const QString scenario = qEnvironmentVariable(childScenario);
    if (scenario.isEmpty())
        GTEST_SKIP() << "runs only in a child program";
    const int argument = qEnvironmentVariableIntValue(childArgument);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());

    if (scenario == QLatin1String("close")) {
        // Closes the window as a user would, `argument` milliseconds after the app's entry ran.
        int entryCalls = -1;
        QString shown;
        bool wasVisible = false;
        QTimer watcher;
        watcher.setInterval(1);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            host::MainWindow* window = mainWindow();
            if (!appEntered(window))
                return;
            watcher.stop();
            entryCalls = window->engineView()->entryCalls();
            wasVisible = window->isVisible();
            if (auto* root = qobject_cast<QLabel*>(window->engineView()->rootWidget()))
                shown = root->text();
            QTimer::singleShot(argument, window, [window] { window->close(); });
        });
        watcher.start();
        const int status = host::runMainLoop(*app);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(entryCalls, 1);
        EXPECT_TRUE(wasVisible);
        EXPECT_EQ(shown, QStringLiteral("Kestrovin"));
        return;
    }

    // Ends the program with a termination signal once the root app runs.
    bool sent = false;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!rootAppShown(mainWindow()))
            return;
        watcher.stop();
        sent = true;
        ::kill(::getpid(), argument);
    });
    watcher.start();
    QTimer::singleShot(60'000, app, [&watcher] {
        watcher.stop();
        if (host::MainWindow* window = mainWindow())
            window->close();
    });
    const int status = host::runMainLoop(*app);
    EXPECT_TRUE(sent) << "the root app never showed";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(mainWindow(), nullptr) << "the window is gone";
}

TEST(Host, StartsTheAppLibraryOnceAndEndsCleanlyWhenTheWindowClosesAtOnce)
{
    // A close at every moment of the first frames: before the placeholder paints, while the
    // fonts are being prepared, and after.
    for (const int delay : {0, 0, 1, 2, 5, 10, 20, 40, 80, 160}) {
        SCOPED_TRACE(delay);
        expectCleanRun(runChild(QStringLiteral("close"), QString::number(delay)));
    }
}

TEST(Host, TerminationSignalsEndTheProgramAsClosingTheWindowDoes)
{
    // Had the signal killed the program, the child would have ended with it.
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        expectCleanRun(runChild(QStringLiteral("signal"), QString::number(signalNumber)));
    }
}
