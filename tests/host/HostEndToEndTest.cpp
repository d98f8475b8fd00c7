#include "engine/view/EngineView.h"
#include "host/HostApplication.h"
#include "host/MainWindow.h"
#include "tests/host/HostChildProgram.h"
#include "tests/support/ChildTestRun.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

// Readable rectangles in failure messages.
static void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << "(" << rect.x() << ", " << rect.y() << ") " << rect.width() << " x " << rect.height();
}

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

test::ChildTestRun runChild(const QString& scenario, const QString& argument = {})
{
    QProcess child;
    test::startChildTestProgram(child, QStringLiteral("HostChild.*"),
                                {{QString::fromLatin1(childScenario), scenario},
                                 {QString::fromLatin1(childArgument), argument}});
    return test::finishChildTestProgram(child, 180'000);
}

void expectCleanRun(const test::ChildTestRun& run)
{
    EXPECT_FALSE(run.crashed) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("start-up failed"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("QFontDatabase"))) << run.output.toStdString();
}

// Notes what the app's entry puts into the engine view as it happens, before anything
// can replace it: the first widget the view takes, and whether the window showed then.
class EntryWatch : public QObject {
public:
    EntryWatch() { qApp->installEventFilter(this); }
    ~EntryWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ChildAdded || entered || !qobject_cast<EngineView*>(watched))
            return false;
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (!child->isWidgetType())
            return false;
        entered = true;
        if (auto* label = qobject_cast<QLabel*>(child))
            shown = label->text();
        visibleAtEntry = static_cast<QWidget*>(watched)->window()->isVisible();
        return false;
    }

    bool entered = false;
    QString shown;
    bool visibleAtEntry = true;
};

// Records the window's frame each time it is shown.
class ShowWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<host::MainWindow*>(watched))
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
    // As a player starts it: with a Steam folder, whose games the app starts reading at once.
    test::prepareHostChildSteamHome();

    if (scenario == QLatin1String("close")) {
        // Closes the window as a user would, `argument` milliseconds after the app's entry ran.
        // The window may still be hidden then, waiting for its placement; once closed it
        // must never show again.
        int entryCalls = -1;
        EntryWatch entry;
        bool closed = false;
        ShowWatch showsAfterClose;
        QTimer watcher;
        watcher.setInterval(1);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            host::MainWindow* window = mainWindow();
            if (!appEntered(window))
                return;
            watcher.stop();
            entryCalls = window->engineView()->entryCalls();
            QTimer::singleShot(argument, window, [&, window] {
                window->close();
                closed = true;
                window->installEventFilter(&showsAfterClose);
            });
        });
        watcher.start();
        const int status = host::runMainLoop(*app, test::hostChildAppLibrary());
        // The host itself waits for pooled work before it returns, not the test's main.
        EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(entryCalls, 1);
        EXPECT_TRUE(closed);
        EXPECT_EQ(entry.shown, QStringLiteral("Kestrovin"));
        EXPECT_TRUE(showsAfterClose.shownFrames.isEmpty()) << "a closed window showed again";
        return;
    }

    if (scenario == QLatin1String("placed")) {
        // Watches the app's entry, then the window shown by start-up, then closes it.
        int entryCalls = -1;
        EntryWatch entry;
        bool wasVisible = false;
        QRect placed;
        // Watching from the start: the window may show between two ticks of the watcher.
        ShowWatch showWatch;
        qApp->installEventFilter(&showWatch);
        int ticks = 0;
        QTimer watcher;
        watcher.setInterval(20);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            host::MainWindow* window = mainWindow();
            if (!appEntered(window))
                return;
            if (entryCalls < 0)
                entryCalls = window->engineView()->entryCalls();
            // Bounded: a window that never shows ends the wait after 30 s.
            if (!window->isVisible() && ++ticks < 1500)
                return;
            watcher.stop();
            wasVisible = window->isVisible();
            placed = window->frameGeometry();
            window->close();
        });
        watcher.start();
        const int status = host::runMainLoop(*app, test::hostChildAppLibrary());
        // The host itself waits for pooled work before it returns, not the test's main.
        EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(entryCalls, 1);
        EXPECT_EQ(entry.shown, QStringLiteral("Kestrovin"));
        EXPECT_FALSE(entry.visibleAtEntry) << "the window waits for its placement";
        EXPECT_TRUE(wasVisible);
        // No saved bounds: the default placement, at most 1280 x 720 centred on the screen.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize size(qMin(area.width(), 1280), qMin(area.height(), 720));
        const QRect expected(area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                             size);
        // The first frame is at the window's place and of its size, frame included (the
        // offscreen platform draws a frame too).
        ASSERT_FALSE(showWatch.shownFrames.isEmpty());
        EXPECT_EQ(showWatch.shownFrames.first(), expected);
        EXPECT_EQ(placed, expected) << "the window stays where it first appeared";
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
    const int status = host::runMainLoop(*app, test::hostChildAppLibrary());
    // The host itself waits for pooled work before it returns, not the test's main.
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
    EXPECT_TRUE(sent) << "the root app never showed";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(mainWindow(), nullptr) << "the window is gone";
}

TEST(Host, ShowsTheWindowOnlyOnceItIsAtItsPlace)
{
    expectCleanRun(runChild(QStringLiteral("placed")));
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
