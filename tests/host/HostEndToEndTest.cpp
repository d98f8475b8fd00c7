#include "engine/view/EngineView.h"
#include "host/HostApplication.h"
#include "host/MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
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

// Records the window's frame each time it is shown.
class ShowWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            shownFrames.append(static_cast<QWidget*>(watched)->frameGeometry());
        return false;
    }
    QList<QRect> shownFrames;
};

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
        bool visibleAtEntry = true;
        QTimer watcher;
        watcher.setInterval(1);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            host::MainWindow* window = mainWindow();
            if (!appEntered(window))
                return;
            watcher.stop();
            entryCalls = window->engineView()->entryCalls();
            visibleAtEntry = window->isVisible();
            if (auto* root = qobject_cast<QLabel*>(window->engineView()->rootWidget()))
                shown = root->text();
            QTimer::singleShot(argument, window, [window] { window->close(); });
        });
        watcher.start();
        const int status = host::runMainLoop(*app);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(entryCalls, 1);
        EXPECT_FALSE(visibleAtEntry) << "the window waits for its placement";
        EXPECT_EQ(shown, QStringLiteral("Kestrovin"));
        return;
    }

    if (scenario == QLatin1String("placed")) {
        // Waits until start-up shows the window, notes where it first appeared, closes it.
        ShowWatch showWatch;
        bool visibleAtEntry = true;
        bool watching = false;
        QRect placed;
        QTimer watcher;
        watcher.setInterval(1);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            host::MainWindow* window = mainWindow();
            if (!appEntered(window))
                return;
            if (!watching) {
                watching = true;
                visibleAtEntry = window->isVisible();
                window->installEventFilter(&showWatch);
            }
            if (!rootAppShown(window) || !window->isVisible())
                return;
            watcher.stop();
            placed = window->frameGeometry();
            window->close();
        });
        watcher.start();
        QTimer::singleShot(60'000, app, [&watcher] {
            watcher.stop();
            if (host::MainWindow* window = mainWindow())
                window->close();
        });
        const int status = host::runMainLoop(*app);
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(visibleAtEntry) << "the window waits for its placement";
        // Nothing saved: the default placement, at most 1280 x 720 centred on the screen.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize size(qMin(area.width(), 1280), qMin(area.height(), 720));
        const QPoint corner = area.topLeft()
            + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
        // Before its first show a window has no frame to measure, so its size may differ
        // by the frame's margins, within the 4 px that window placement tolerates.
        ASSERT_FALSE(showWatch.shownFrames.isEmpty()) << "the window was never shown";
        const QRect first = showWatch.shownFrames.first();
        EXPECT_EQ(first.topLeft(), corner) << "the first frame is at the window's place";
        EXPECT_LE(std::abs(first.width() - size.width()), 4) << first.width();
        EXPECT_LE(std::abs(first.height() - size.height()), 4) << first.height();
        EXPECT_EQ(placed.topLeft(), corner) << "the window stays where it first appeared";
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

TEST(Host, TheWindowFirstAppearsAtItsPlaceWithTheRootApp)
{
    expectCleanRun(runChild(QStringLiteral("placed")));
}

TEST(Host, TerminationSignalsEndTheProgramAsClosingTheWindowDoes)
{
    // Had the signal killed the program, the child would have ended with it.
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        expectCleanRun(runChild(QStringLiteral("signal"), QString::number(signalNumber)));
    }
}
