// The whole program on the road of one player: the real host in a real X window, the
// end-to-end app library (every service at a fixed port on 127.0.0.1), a Steam home
// under the test's HOME and the fake servers. The test reaches the program only through
// its window, the Steam folder and the servers.
#include "host/HostApplication.h"
#include "tests/e2e/E2eServers.h"
#include "tests/e2e/E2eSteamHome.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// A wait is bounded so that a broken step fails instead of hanging; it ends as soon as
// its condition holds.
constexpr int stepLimitMs = 30000;

QMainWindow* mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(widget))
            return window;
    }
    return nullptr;
}

QString screenshotDir()
{
    return QStringLiteral(KESTROVIN_E2E_SCREENSHOT_DIR);
}

// The window as the X server shows it, written to e2e-screenshots/NN-step.png.
QImage screenshot(QMainWindow* window, const QString& name)
{
    QScreen* screen = window->screen();
    const QImage shot = screen->grabWindow(window->winId()).toImage();
    EXPECT_FALSE(shot.isNull()) << name.toStdString();
    EXPECT_TRUE(shot.save(screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
    return shot;
}

// Mean lightness (0..255) of a square patch around a point given in fractions of the image.
int patchLightness(const QImage& image, double fx, double fy, int half = 6)
{
    const int cx = int(image.width() * fx);
    const int cy = int(image.height() * fy);
    int sum = 0;
    int count = 0;
    for (int y = cy - half; y <= cy + half; ++y) {
        for (int x = cx - half; x <= cx + half; ++x) {
            if (!image.rect().contains(x, y))
                continue;
            sum += image.pixelColor(x, y).lightness();
            ++count;
        }
    }
    return count ? sum / count : -1;
}

struct Road {
    E2eServers& servers;
    bool reachedEnd = false;

    // Runs inside the host's main loop; every path ends by closing the window, which ends
    // the loop.
    void run()
    {
        QMainWindow* window = nullptr;
        const bool started = QTest::qWaitFor([&] {
            window = mainWindow();
            return window && window->isVisible() && window->findChild<QWidget*>(QStringLiteral("appRoot"));
        }, stepLimitMs);
        if (!started) {
            ADD_FAILURE() << "the window never showed the app's root";
            closeAll();
            return;
        }
        if (!QTest::qWaitForWindowExposed(window, stepLimitMs))
            ADD_FAILURE() << "the window was never exposed";
        // The root is on screen once it has painted once; waiting on its update queue
        // keeps the screenshot from catching the frame before.
        QWidget* root = window->findChild<QWidget*>(QStringLiteral("appRoot"));
        if (!root || !QTest::qWaitFor([&] { return root->isVisible() && !root->visibleRegion().isEmpty(); }, stepLimitMs))
            ADD_FAILURE() << "the root never showed";

        stepStart(window);
        reachedEnd = true;
        // The last step: the user closes the window.
        window->close();
    }

    // 01: the program starts in the dark theme; the page background fills the window.
    void stepStart(QMainWindow* window)
    {
        QImage shot;
        // The first frames may still be the window's unpainted background: wait until the
        // themed root is what the screen shows.
        const bool dark = QTest::qWaitFor([&] {
            shot = window->screen()->grabWindow(window->winId()).toImage();
            const int lightness = patchLightness(shot, 0.5, 0.5);
            return lightness >= 0 && lightness < 60;
        }, stepLimitMs);
        EXPECT_TRUE(dark) << "the page background is not dark: " << patchLightness(shot, 0.5, 0.5);
        shot = screenshot(window, QStringLiteral("01-start"));
        EXPECT_GE(shot.width(), 400);
        EXPECT_GE(shot.height(), 300);
    }

    static void closeAll()
    {
        if (QMainWindow* window = mainWindow())
            window->close();
        else
            QCoreApplication::exit(1);
    }
};

} // namespace

TEST(Road, OnePlayerFromStartToClose)
{
    const QString home = qEnvironmentVariable("HOME");
    ASSERT_FALSE(home.isEmpty());
    // A user's home has one; saved images go there.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Downloads")));
    // Screenshots of an earlier run are never mistaken for this run's.
    QDir(screenshotDir()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(screenshotDir()));
    // The program reads these; none may come from the machine running the test.
    qunsetenv("CRASH_REPORT_DSN");
    qputenv("KESTROVIN_APPEARANCE", "dark");

    E2eSteamHome steam(home);
    steam.write();
    E2eServers servers(steam);

    Road road{servers};
    QTimer::singleShot(0, [&road] { road.run(); });
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    const int status = host::runMainLoop(*application, QStringLiteral(KESTROVIN_E2E_APP_LIBRARY));

    EXPECT_TRUE(road.reachedEnd);
    // 08: closing the window ends the program with 0, and every request the program made
    // went to a path the fakes serve.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(servers.unrouted(), QStringList()) << servers.unrouted().join(QLatin1Char('\n')).toStdString();
}
