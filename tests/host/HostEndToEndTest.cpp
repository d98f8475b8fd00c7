#include "engine/view/EngineView.h"
#include "host/HostApplication.h"
#include "host/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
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

TEST(Host, StartsTheAppLibraryOnceAndQuitsWhenTheWindowCloses)
{
    int entryCalls = -1;
    QString shown;
    bool wasVisible = false;
    // Watch the running host from inside its main loop, then close its window as a user would.
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        host::MainWindow* window = mainWindow();
        if (!window || !window->engineView() || window->engineView()->entryCalls() == 0)
            return;
        watcher.stop();
        entryCalls = window->engineView()->entryCalls();
        wasVisible = window->isVisible();
        if (auto* root = qobject_cast<QLabel*>(window->engineView()->rootWidget()))
            shown = root->text();
        window->close();
    });
    watcher.start();

    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const int status = host::runMainLoop(*app);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(entryCalls, 1);
    EXPECT_TRUE(wasVisible);
    EXPECT_EQ(shown, QStringLiteral("Kestrovin"));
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

