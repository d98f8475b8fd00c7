#include "engine/view/EngineView.h"
#include "host/HostApplication.h"
#include "host/MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

using namespace kestrovin;

namespace {

host::MainWindow* mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<host::MainWindow*>(widget))
            return window;
    }
    return nullptr;
}

} // namespace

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

TEST(Host, StartsTheAppLibraryOnceShowsTheWindowAtItsPlaceAndQuitsWhenTheWindowCloses)
{
    int entryCalls = -1;
    QString shown;
    bool visibleAtEntry = true;
    bool wasVisible = false;
    QRect placed;
    ShowWatch showWatch;
    int ticks = 0;
    // Watch the running host from inside its main loop: the app's entry, then the window
    // shown by start-up; then close the window as a user would.
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        host::MainWindow* window = mainWindow();
        if (!window || !window->engineView() || window->engineView()->entryCalls() == 0)
            return;
        if (entryCalls < 0) {
            entryCalls = window->engineView()->entryCalls();
            visibleAtEntry = window->isVisible();
            if (auto* root = qobject_cast<QLabel*>(window->engineView()->rootWidget()))
                shown = root->text();
            window->installEventFilter(&showWatch);
        }
        // Bounded: a window that never shows ends the wait after 30 s.
        if (!window->isVisible() && ++ticks < 1500)
            return;
        watcher.stop();
        wasVisible = window->isVisible();
        placed = window->frameGeometry();
        window->close();
    });
    watcher.start();

    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const int status = host::runMainLoop(*app);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(entryCalls, 1);
    EXPECT_EQ(shown, QStringLiteral("Kestrovin"));
    EXPECT_FALSE(visibleAtEntry) << "the window waits for its placement";
    EXPECT_TRUE(wasVisible);
    // No saved bounds: the default placement, at most 1280 x 720 centred on the screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(qMin(area.width(), 1280), qMin(area.height(), 720));
    const QRect expected(area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                         size);
    // The first frame is at the window's place. Before it is first shown a window has no
    // frame to measure, so its size may differ by the frame's margins, within the 4 px
    // that window placement tolerates.
    ASSERT_FALSE(showWatch.shownFrames.isEmpty());
    const QRect first = showWatch.shownFrames.first();
    EXPECT_EQ(first.topLeft(), expected.topLeft());
    EXPECT_LE(std::abs(first.width() - expected.width()), 4) << first.width();
    EXPECT_LE(std::abs(first.height() - expected.height()), 4) << first.height();
    EXPECT_EQ(placed.topLeft(), expected.topLeft()) << "the window stays where it first appeared";
}

TEST(Host, TerminationSignalsEndTheProgramAsClosingTheWindowDoes)
{
    // Had the signal killed the program, the test program would end here with it.
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        bool sent = false;
        QTimer watcher;
        watcher.setInterval(20);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            host::MainWindow* window = mainWindow();
            if (!window || !window->engineView() || window->engineView()->entryCalls() == 0)
                return;
            watcher.stop();
            sent = true;
            ::kill(::getpid(), signalNumber);
        });
        watcher.start();

        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        const int status = host::runMainLoop(*app);

        EXPECT_TRUE(sent);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(mainWindow(), nullptr) << "the window is gone";
    }
}

