// The whole program on the road of one player: the real host in a real X window, the
// end-to-end app library (every service at a fixed port on 127.0.0.1), a Steam home
// under the test's HOME and the fake servers. The test reaches the program only through
// its window (widgets by object or accessible name, mouse and keys), the Steam folder
// and the servers.
#include "host/HostApplication.h"
#include "tests/e2e/E2eServers.h"
#include "tests/e2e/E2eSteamHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <csignal>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// A wait is bounded so that a broken step fails instead of hanging; it ends as soon as
// its condition holds. The bound is generous: under the sanitizers on a busy machine the
// first covers alone can take half a minute.
constexpr int stepLimitMs = 60000;

// The game whose card is opened, and the one the player starts in Steam.
constexpr int openedGame = 8;
constexpr int runningGame = 24;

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

// Mean colour of a square patch around a point, or invalid when the patch is off the image.
QColor patchColor(const QImage& image, QPoint centre, int half = 4)
{
    qint64 r = 0, g = 0, b = 0, count = 0;
    for (int y = centre.y() - half; y <= centre.y() + half; ++y) {
        for (int x = centre.x() - half; x <= centre.x() + half; ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++count;
        }
    }
    if (count == 0)
        return QColor();
    return QColor(int(r / count), int(g / count), int(b / count));
}

// Mean lightness (0..255) of a square patch around a point given in fractions of the image.
int patchLightness(const QImage& image, double fx, double fy, int half = 6)
{
    const QColor color = patchColor(image, QPoint(int(image.width() * fx), int(image.height() * fy)), half);
    return color.isValid() ? color.lightness() : -1;
}

bool near(const QColor& a, const QColor& b, int tolerance = 28)
{
    return a.isValid() && b.isValid() && std::abs(a.red() - b.red()) <= tolerance
        && std::abs(a.green() - b.green()) <= tolerance && std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(const QColor& color)
{
    return color.isValid() ? color.name().toStdString() : std::string("(none)");
}

// Where a tile's cover sits in the grid's viewport: the grid fills its width with as
// many 200-pixel-ish columns as fit, under a fixed inset, and covers are 2:3.
QPoint coverCentre(int viewportWidth, int index)
{
    constexpr double sideInsets = 64, columnGap = 20, columnPitch = 220, topInset = 8, rowGap = 24;
    constexpr double textHeight = 72.55, aspect = 1.5;
    const double inner = viewportWidth - sideInsets;
    const int columns = std::clamp(int(std::ceil((inner + columnGap) / columnPitch)), 1, 12);
    const double tileWidth = (inner - (columns - 1) * columnGap) / columns;
    const double pitch = tileWidth * aspect + textHeight + rowGap;
    const int row = index / columns;
    const int column = index % columns;
    return QPoint(int(sideInsets / 2 + column * (tileWidth + columnGap) + tileWidth / 2),
                  int(topInset + row * pitch + tileWidth * aspect / 2));
}

class Road {
public:
    Road(E2eSteamHome& steam, E2eServers& servers, QString home)
        : m_steam(steam)
        , m_servers(servers)
        , m_home(std::move(home))
    {
    }

    bool reachedEnd = false;

    // Runs inside the host's main loop; every path ends by closing the window, which ends
    // the loop.
    void run()
    {
        const bool started = QTest::qWaitFor([&] {
            m_window = mainWindow();
            return m_window && m_window->isVisible() && m_window->findChild<QWidget*>(QStringLiteral("appRoot"));
        }, stepLimitMs);
        if (!started) {
            ADD_FAILURE() << "the window never showed the app's root";
            closeAll();
            return;
        }
        if (!QTest::qWaitForWindowExposed(m_window, stepLimitMs))
            ADD_FAILURE() << "the window was never exposed";
        // The root is on screen once it has been laid out inside the shown window. Its own
        // visible region says nothing here: the opaque shell drawn over it may cover all of
        // it. The first step waits for the themed frame itself.
        QWidget* root = m_window->findChild<QWidget*>(QStringLiteral("appRoot"));
        if (!root || !QTest::qWaitFor([&] {
                return root->isVisible() && !root->rect().isEmpty()
                       && QRect(root->mapTo(m_window, QPoint(0, 0)), root->size()).intersects(m_window->rect());
            }, stepLimitMs))
            ADD_FAILURE() << "the root never showed";

        // Each step leaves the program where the next one starts; a step that fails
        // ends the road, since the ones after it would only fail for the same reason.
        const std::function<bool()> steps[] = {
            [this] { return stepStart(); },        [this] { return stepLibrary(); },
            [this] { return stepSearchAndFilter(); }, [this] { return stepPlayingNow(); },
            [this] { return stepGameStarted(); },  [this] { return stepUnlock(); },
            [this] { return stepTheme(); },        [this] { return stepShowcase(); },
        };
        bool onTheRoad = true;
        QElapsedTimer clock;
        clock.start();
        int number = 0;
        for (const auto& step : steps) {
            onTheRoad = step();
            // Where the road's time goes, for the log.
            std::fprintf(stderr, "[road] step %d %s after %lld ms\n", ++number, onTheRoad ? "done" : "failed",
                         static_cast<long long>(clock.elapsed()));
            if (!onTheRoad)
                break;
        }
        stopGame();
        if (onTheRoad)
            onTheRoad = waitUntilQuiet();
        std::fprintf(stderr, "[road] quiet after %lld ms\n", static_cast<long long>(clock.elapsed()));
        reachedEnd = onTheRoad;
        // The last step: the user closes the window.
        m_window->close();
    }

private:
    // ---- reaching the program through its window ----

    bool waitUntil(const char* what, const std::function<bool()>& condition, int limitMs = stepLimitMs)
    {
        if (QTest::qWaitFor(condition, limitMs))
            return true;
        ADD_FAILURE() << "timed out waiting until " << what;
        // What the screen showed when the wait gave up.
        screenshot(QStringLiteral("failed-%1").arg(++m_failures, 2, 10, QLatin1Char('0')), true);
        return false;
    }

    // The part of a widget its ancestors leave in view (a scroll area's viewport clips
    // its rows), in the widget's own coordinates.
    static QRect inView(const QWidget* widget)
    {
        QRect area = widget->rect();
        // Up to its own window: a dialog is a window of its own over its parent page.
        for (const QWidget* at = widget; !at->isWindow() && at->parentWidget();) {
            at = at->parentWidget();
            area &= QRect(widget->mapFrom(at, QPoint(0, 0)), at->size());
        }
        return area;
    }

    // Waits until `find` finds a widget (a page lays itself out after it shows) and returns it.
    template<typename Find>
    auto awaitWidget(const char* what, Find find) -> decltype(find())
    {
        decltype(find()) found = nullptr;
        waitUntil(what, [&] { return (found = find()) != nullptr; });
        return found;
    }

    static bool shown(const QWidget* widget)
    {
        return widget && widget->isVisible() && !inView(widget).isEmpty();
    }

    // The widget of that object name, the shown one where there are several.
    QWidget* named(const QString& objectName, QWidget* under = nullptr) const
    {
        const QList<QWidget*> all = (under ? under : m_window)->findChildren<QWidget*>(objectName);
        for (QWidget* widget : all) {
            if (shown(widget))
                return widget;
        }
        return all.isEmpty() ? nullptr : all.first();
    }

    // The first shown widget of that accessible name under `under` (by default every
    // window of the program), optionally only those `accept` takes.
    static QWidget* accessible(const QString& name, QWidget* under = nullptr,
                               const std::function<bool(QWidget*)>& accept = {}, bool onScreen = true)
    {
        QList<QWidget*> candidates;
        if (under) {
            candidates = under->findChildren<QWidget*>();
        } else {
            for (QWidget* top : QApplication::topLevelWidgets())
                candidates << top << top->findChildren<QWidget*>();
        }
        for (QWidget* widget : std::as_const(candidates)) {
            if (widget->accessibleName() == name && (onScreen ? shown(widget) : widget->isVisible())
                && (!accept || accept(widget)))
                return widget;
        }
        return nullptr;
    }

    static bool inside(const QWidget* widget, const QString& ancestorName)
    {
        for (const QWidget* at = widget; at; at = at->parentWidget()) {
            if (at->objectName() == ancestorName)
                return true;
        }
        return false;
    }

    // Whether the widget is part of an achievement row (named after its achievement).
    static bool insideRow(const QWidget* widget)
    {
        for (const QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
            if (at->accessibleName().contains(QStringLiteral(" Deed ")))
                return true;
        }
        return false;
    }

    template<typename Button = QAbstractButton>
    static Button* buttonWithText(QWidget* under, const QString& text)
    {
        for (Button* button : under->findChildren<Button*>()) {
            if (button->text() == text && shown(button))
                return button;
        }
        return nullptr;
    }

    // A click as the window system delivers it: to the window, which hands it to the
    // widget under the pointer.
    static void click(QWidget* widget, QPoint at = QPoint())
    {
        if (!widget) {
            ADD_FAILURE() << "nothing to click";
            return;
        }
        QWidget* top = widget->window();
        const QPoint point = widget->mapTo(top, at.isNull() ? widget->rect().center() : at);
        QTest::mouseMove(top->windowHandle(), point);
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
    }

    QWidget* page(const QString& path) const
    {
        QWidget* found = named(path);
        return shown(found) ? found : nullptr;
    }

    bool goTo(const QString& navLabel, const QString& path)
    {
        QWidget* item = awaitWidget("the sidebar entry shows", [&] { return accessible(navLabel, named(QStringLiteral("appRoot"))); });
        if (!item) {
            ADD_FAILURE() << "no sidebar entry " << navLabel.toStdString();
            return false;
        }
        click(item);
        return waitUntil(qPrintable(path + QStringLiteral(" shows")), [&] { return page(path) != nullptr; });
    }

    QImage grab() const
    {
        return m_window->screen()->grabWindow(m_window->winId()).toImage();
    }

    // The screen as the X server shows it (the window and any dialog over it), written
    // to e2e-screenshots/NN-step.png.
    QImage screenshot(const QString& name, bool wholeScreen = false) const
    {
        QScreen* screen = m_window->screen();
        const QImage shot = (wholeScreen ? screen->grabWindow(0) : screen->grabWindow(m_window->winId())).toImage();
        EXPECT_FALSE(shot.isNull()) << name.toStdString();
        EXPECT_TRUE(shot.save(screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
        return shot;
    }

    // Where a point of a widget is on the window's grab.
    QPoint onWindow(const QWidget* widget, QPoint point) const
    {
        const qreal ratio = m_window->devicePixelRatioF();
        const QPoint logical = widget->mapTo(m_window, point);
        return QPoint(int(logical.x() * ratio), int(logical.y() * ratio));
    }

    QWidget* grid() const
    {
        QWidget* found = named(QStringLiteral("libraryGrid"));
        return shown(found) ? found : nullptr;
    }

    // The games the library grid shows, in grid order.
    QStringList shownGames() const
    {
        QWidget* games = grid();
        return games ? games->accessibleDescription().split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }

    // Whether the screen shows the cover the first tile's game should have: the store's
    // capsule, else its header. The grid's list changes before its next paint, so this
    // is what says the screen caught up.
    bool firstCoverShown() const
    {
        const QStringList order = shownGames();
        QWidget* viewport = grid() ? grid()->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport")) : nullptr;
        if (order.isEmpty() || !viewport)
            return false;
        for (const E2eGame& each : m_steam.games()) {
            if (each.name != order.first())
                continue;
            const QColor seen = patchColor(grab(), onWindow(viewport, coverCentre(viewport->width(), 0)));
            if (each.hasStoreCover)
                return near(seen, E2eServers::capsuleColor(each));
            return !each.hasStoreHeader || near(seen, E2eServers::headerColor(each));
        }
        return false;
    }

    QLineEdit* searchField() const
    {
        return m_window->findChild<QLineEdit*>(QStringLiteral("librarySearchField"));
    }

    const E2eGame& game(int index) const { return m_steam.games().at(index); }

    // The row of an achievement in the list, whether or not it is scrolled into view.
    QWidget* rowOf(const QString& displayName) const
    {
        return accessible(displayName, named(QStringLiteral("achievementListView")), {}, false);
    }

    // Turns the mouse wheel over the list until the whole widget is in view.
    bool scrollIntoView(QWidget* widget)
    {
        QWidget* list = named(QStringLiteral("achievementListView"));
        QWidget* viewport = list ? list->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport")) : nullptr;
        if (!viewport)
            return false;
        const auto whollyShown = [&] {
            return inView(widget).height() == widget->height();
        };
        for (int turn = 0; turn < 40 && !whollyShown(); ++turn) {
            const int above = widget->mapTo(viewport, QPoint(0, 0)).y() < 0 ? 1 : -1;
            const QPoint at = viewport->rect().center();
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * above), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            QApplication::processEvents();
        }
        return whollyShown();
    }

    QString deed(int gameIndex, int achievement) const
    {
        return QStringLiteral("%1 Deed %2").arg(game(gameIndex).name).arg(achievement + 1);
    }

    // ---- the steps ----

    // 01: the program starts in the dark theme; the page background fills the window.
    bool stepStart()
    {
        QImage shot;
        // The first frames may still be the window's unpainted background: wait until the
        // themed root is what the screen shows.
        const bool dark = waitUntil("the page background is dark", [&] {
            shot = grab();
            const int lightness = patchLightness(shot, 0.5, 0.5);
            return lightness >= 0 && lightness < 60;
        });
        shot = screenshot(QStringLiteral("01-start"));
        EXPECT_GE(shot.width(), 400);
        EXPECT_GE(shot.height(), 300);
        return dark;
    }

    // 01: the library lists every game; covers come from the store, and where the store
    // has no capsule the header stands in, and where it has neither a placeholder.
    bool stepLibrary()
    {
        if (!waitUntil("the library shows every game", [&] { return shownGames().size() == m_steam.games().size(); }))
            return false;
        QStringList expected;
        for (const E2eGame& each : m_steam.games())
            expected << each.name;
        QStringList names = shownGames();
        names.sort();
        expected.sort();
        EXPECT_EQ(names, expected);

        // The covers of the first two rows, by where the grid order puts each game.
        QWidget* viewport = grid()->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
        if (!viewport)
            viewport = grid();
        const QStringList order = shownGames();
        int fromStore = 0, fromHeader = 0, placeholders = 0;
        std::string seenColours;
        std::function<bool()> coversShown = [&] {
            const QImage shot = grab();
            fromStore = fromHeader = placeholders = 0;
            seenColours.clear();
            bool all = true;
            for (int index = 0; index < 10 && index < order.size(); ++index) {
                const QPoint centre = coverCentre(viewport->width(), index);
                if (centre.y() + 20 > viewport->height())
                    break;
                const E2eGame* shownGame = nullptr;
                for (const E2eGame& each : m_steam.games()) {
                    if (each.name == order[index])
                        shownGame = &each;
                }
                const QColor seen = patchColor(shot, onWindow(viewport, centre));
                seenColours += order[index].toStdString() + "=" + describe(seen) + " ";
                if (shownGame->hasStoreCover) {
                    all = all && near(seen, E2eServers::capsuleColor(*shownGame));
                    fromStore += near(seen, E2eServers::capsuleColor(*shownGame));
                } else if (shownGame->hasStoreHeader) {
                    all = all && near(seen, E2eServers::headerColor(*shownGame));
                    fromHeader += near(seen, E2eServers::headerColor(*shownGame));
                } else {
                    // The placeholder is the theme's own: neither store colour.
                    const bool placeholder = seen.isValid() && !near(seen, E2eServers::capsuleColor(*shownGame))
                        && !near(seen, E2eServers::headerColor(*shownGame));
                    all = all && placeholder;
                    placeholders += placeholder;
                }
            }
            return all;
        };
        const bool covers = waitUntil("the covers of the first rows show", coversShown);
        EXPECT_TRUE(covers) << seenColours;
        int capsuleRequests = 0;
        for (const RecordedHttpRequest& request : m_servers.storeAssets().requests())
            capsuleRequests += request.path.endsWith(QStringLiteral("/library_600x900.jpg"));
        EXPECT_GT(capsuleRequests, 0);
        screenshot(QStringLiteral("01-library"));
        EXPECT_GT(fromStore, 0);
        EXPECT_GT(fromHeader, 0);
        EXPECT_GT(placeholders, 0);
        return covers;
    }

    // 02: typing a search narrows the grid; a filter chip narrows it to the complete game.
    bool stepSearchAndFilter()
    {
        QLineEdit* field = searchField();
        if (!field || !shown(field)) {
            ADD_FAILURE() << "no search field";
            return false;
        }
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("game 2"));
        QStringList expected;
        for (const E2eGame& each : m_steam.games()) {
            if (each.name.contains(QStringLiteral("Game 2")))
                expected << each.name;
        }
        expected.sort();
        const auto sortedShown = [this] {
            QStringList names = shownGames();
            names.sort();
            return names;
        };
        const bool searched = waitUntil("the search narrows the grid", [&] { return sortedShown() == expected; });
        EXPECT_EQ(sortedShown(), expected);
        waitUntil("the narrowed grid is on the screen", [&] { return firstCoverShown(); });
        screenshot(QStringLiteral("02-search"));
        if (!searched)
            return false;

        QWidget* clear = awaitWidget("the clear button shows", [] { return accessible(QStringLiteral("Clear search")); });
        if (!clear) {
            ADD_FAILURE() << "no clear button";
            return false;
        }
        click(clear);
        if (!waitUntil("the cleared search shows every game", [&] { return shownGames().size() == m_steam.games().size(); }))
            return false;

        QWidget* perfect = awaitWidget("the Perfect chip shows",
                                       [&] { return accessible(QStringLiteral("Perfect"), page(QStringLiteral("/library"))); });
        if (!perfect) {
            ADD_FAILURE() << "no Perfect chip";
            return false;
        }
        click(perfect);
        const QStringList complete{game(0).name};
        const bool filtered = waitUntil("the Perfect chip leaves the complete game", [&] { return shownGames() == complete; })
            && waitUntil("the filtered grid is on the screen", [&] { return firstCoverShown(); });
        screenshot(QStringLiteral("02-filter"));
        click(awaitWidget("the All chip shows", [&] { return accessible(QStringLiteral("All"), page(QStringLiteral("/library"))); }));
        return filtered
            && waitUntil("the All chip shows every game again", [&] { return shownGames().size() == m_steam.games().size(); });
    }

    // 03: a card opens Playing now: the header, the distribution bar, the triage chips,
    // the rows with their tags; a row with a hint opens.
    bool stepPlayingNow()
    {
        const E2eGame& opened = game(openedGame);
        QTest::keyClicks(searchField(), opened.name);
        if (!waitUntil("the search shows one card", [&] { return shownGames() == QStringList{opened.name}; }))
            return false;
        QWidget* viewport = grid()->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
        click(viewport, coverCentre(viewport->width(), 0));
        if (!waitUntil("Playing now shows", [&] { return page(QStringLiteral("/")) != nullptr; }))
            return false;
        QWidget* playing = page(QStringLiteral("/"));

        // The header names the game.
        if (!waitUntil("the header names the game", [&] {
                QWidget* header = named(QStringLiteral("gameHeroHeader"), playing);
                return shown(header) && accessible(opened.name, header);
            })) {
            return false;
        }
        // The remaining rows, each with its curated tag; the unlocked ones are not listed.
        const auto rowsReady = [&] {
            for (int a = opened.unlocked; a < opened.achievements; ++a) {
                QWidget* row = rowOf(deed(openedGame, a));
                if (!row)
                    return false;
            }
            // Content arrived: the missable row carries its chip.
            QWidget* missable = rowOf(deed(openedGame, 6));
            return missable && accessible(QStringLiteral("Missable"), missable, {}, false);
        };
        if (!waitUntil("the remaining rows show with their tags", rowsReady))
            return false;
        // The rows' icons come from the CDN.
        const QString iconFolder = QStringLiteral("/steamcommunity/public/images/apps/%1/").arg(opened.appId);
        waitUntil("the CDN serves the rows' icons", [&] {
            int icons = 0;
            for (const RecordedHttpRequest& request : m_servers.cdn().requests())
                icons += request.path.startsWith(iconFolder);
            return icons >= opened.achievements - opened.unlocked;
        });
        for (int a = 0; a < opened.unlocked; ++a)
            EXPECT_EQ(rowOf(deed(openedGame, a)), nullptr) << a;
        EXPECT_NE(accessible(QStringLiteral("NG+"), rowOf(deed(openedGame, 3)), {}, false), nullptr);
        EXPECT_NE(accessible(QStringLiteral("Co-op"), rowOf(deed(openedGame, 4)), {}, false), nullptr);

        // One triage chip per bucket that has rows, outside the rows.
        for (const QString& bucket : {QStringLiteral("Missable"), QStringLiteral("NG+ / replay"), QStringLiteral("Other")})
            EXPECT_NE(accessible(bucket, playing, [](QWidget* widget) { return !insideRow(widget); }), nullptr) << bucket.toStdString();

        // The distribution bar has grown and shows coloured segments.
        QWidget* bar = named(QStringLiteral("triageDistributionBar"), playing);
        EXPECT_TRUE(shown(bar));
        EXPECT_FALSE(bar && bar->toolTip().isEmpty());
        const bool barPainted = bar && waitUntil("the distribution bar is painted", [&] {
            const QImage shot = grab();
            // The unlocked share and the buckets each have a colour of their own.
            QSet<int> hues;
            for (int x = 2; x < bar->width() - 2; x += 4) {
                const QColor c = patchColor(shot, onWindow(bar, QPoint(x, bar->height() / 2)), 0);
                if (c.hsvSaturation() > 70 && c.value() > 80)
                    hues.insert(c.hsvHue() / 30);
            }
            return hues.size() >= 3;
        });
        screenshot(QStringLiteral("03-playing-now"));

        // A row with a hint opens on a click and shows it.
        QWidget* hinted = rowOf(deed(openedGame, 4));
        if (!hinted || !scrollIntoView(hinted)) {
            ADD_FAILURE() << "the row with a hint cannot be brought into view";
            return false;
        }
        click(hinted, QPoint(hinted->width() / 2, 24));
        const QString hint = QStringLiteral("Walk to the harbor light and wait for dusk.");
        const bool opens = waitUntil("the hint opens", [&] {
            QWidget* text = accessible(hint, hinted);
            return text && text->mapTo(hinted, QPoint(0, text->height())).y() <= hinted->height();
        });
        screenshot(QStringLiteral("03-hint"));
        return barPainted && opens;
    }

    // 04: back in the library, the player starts a game in Steam: the page switches to it.
    bool stepGameStarted()
    {
        if (!goTo(QStringLiteral("Library"), QStringLiteral("/library")))
            return false;
        click(awaitWidget("the clear button shows", [] { return accessible(QStringLiteral("Clear search")); }));
        if (!waitUntil("the library shows every game", [&] { return shownGames().size() == m_steam.games().size(); }))
            return false;
        screenshot(QStringLiteral("04-library-again"));

        // A small program copied into the game's install folder stands for the game.
        const E2eGame& running = game(runningGame);
        const QString program = running.installDir + QStringLiteral("/HarborGame");
        QFile::remove(program);
        if (!QFile::copy(QStringLiteral("/bin/sleep"), program)
            || !QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser)) {
            ADD_FAILURE() << "cannot place the game's program";
            return false;
        }
        m_game = std::make_unique<QProcess>();
        // The game goes with the test, however the test ends: a game left running would
        // be found by the next run's poll.
        m_game->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_game->start(program, {QStringLiteral("300")});
        if (!m_game->waitForStarted(10000)) {
            ADD_FAILURE() << "the game's program did not start";
            return false;
        }
        const bool switched = waitUntil("Playing now shows the started game", [&] {
            QWidget* playing = page(QStringLiteral("/"));
            QWidget* header = playing ? named(QStringLiteral("gameHeroHeader"), playing) : nullptr;
            return shown(header) && accessible(running.name, header);
        });
        // The list has settled once its rows show and their icons were asked for.
        const QString iconFolder = QStringLiteral("/steamcommunity/public/images/apps/%1/").arg(running.appId);
        if (switched) {
            waitUntil("its rows show with their icons", [&] {
                int icons = 0;
                for (const RecordedHttpRequest& request : m_servers.cdn().requests())
                    icons += request.path.startsWith(iconFolder);
                return rowOf(deed(runningGame, running.unlocked)) != nullptr
                    && icons >= running.achievements - running.unlocked;
            });
        }
        screenshot(QStringLiteral("04-game-started"));
        return switched;
    }

    // 05: one more unlock written to the stats file: the toast names it and its row
    // leaves the list.
    bool stepUnlock()
    {
        const E2eGame& running = game(runningGame);
        const QString unlocked = deed(runningGame, running.unlocked);
        const QImage before = grab();
        m_steam.unlockNext(running.appId, QDateTime::currentSecsSinceEpoch());
        const auto toast = [&] {
            return accessible(unlocked, nullptr,
                              [](QWidget* widget) { return !inside(widget, QStringLiteral("achievementListView")); });
        };
        const bool toasted = waitUntil("the toast names the unlock", [&] { return toast() != nullptr; });
        // The card slides and fades in over 3.6 s: the screen shows it before it goes.
        const bool painted = toasted && QTest::qWaitFor([&] {
            QWidget* card = toast();
            if (!card)
                return false;
            // A grid of points over the card: enough of them changed means the card is there.
            const QImage now = grab();
            int changed = 0;
            for (int row = 1; row <= 4; ++row) {
                for (int column = 1; column <= 10; ++column) {
                    const QPoint at = onWindow(card, QPoint(card->width() * column / 11, card->height() * row / 5));
                    changed += !near(patchColor(before, at, 1), patchColor(now, at, 1), 30);
                }
            }
            return changed >= 8;
        }, 3600);
        EXPECT_TRUE(!toasted || painted) << "the toast was never seen on the screen";
        screenshot(QStringLiteral("05-unlock-toast"));
        const bool left = waitUntil("the row leaves the list", [&] { return rowOf(unlocked) == nullptr; });
        return toasted && left;
    }

    // 06: the Light theme brightens the page background; Dark darkens it again.
    bool stepTheme()
    {
        if (!goTo(QStringLiteral("Settings"), QStringLiteral("/settings")))
            return false;
        QWidget* settings = page(QStringLiteral("/settings"));
        const QPoint corner = onWindow(settings, QPoint(settings->width() - 24, settings->height() - 24));
        const auto lightness = [&] { return patchColor(grab(), corner, 6).lightness(); };
        EXPECT_LT(lightness(), 60);
        click(awaitWidget("the Light chip shows", [&] { return accessible(QStringLiteral("Light"), settings); }));
        const bool light = waitUntil("the page background turns bright", [&] { return lightness() > 200; });
        screenshot(QStringLiteral("06-light"));
        click(awaitWidget("the Dark chip shows", [&] { return accessible(QStringLiteral("Dark"), settings); }));
        const bool dark = waitUntil("the page background turns dark again", [&] { return lightness() < 60; });
        return light && dark;
    }

    // 07: the complete game makes a showcase; saved as PNG it lands in Downloads at
    // 1920 x 1080, and a toast says where.
    bool stepShowcase()
    {
        if (!goTo(QStringLiteral("Platinum Showcase"), QStringLiteral("/showcase")))
            return false;
        QWidget* showcase = page(QStringLiteral("/showcase"));
        if (!waitUntil("the complete game is counted", [&] { return accessible(QStringLiteral("1 platinum game"), showcase); }))
            return false;
        QAbstractButton* create = awaitWidget("the Create showcase button shows",
                                              [&] { return buttonWithText(showcase, QStringLiteral("Create showcase")); });
        if (!create) {
            ADD_FAILURE() << "no Create showcase button";
            return false;
        }
        click(create);
        QDialog* dialog = nullptr;
        if (!waitUntil("the showcase dialog opens", [&] {
                dialog = m_window->findChild<QDialog*>();
                return shown(dialog) && QTest::qWaitForWindowExposed(dialog, 1);
            })) {
            return false;
        }
        screenshot(QStringLiteral("07-showcase"), true);

        const QDir downloads(m_home + QStringLiteral("/Downloads"));
        QWidget* save = awaitWidget("the Save as PNG button shows", [&] { return accessible(QStringLiteral("Save as PNG"), dialog); });
        if (!save) {
            ADD_FAILURE() << "no Save as PNG button";
            return false;
        }
        const QImage beforeSave = grab();
        click(save);
        QString saved;
        const bool written = waitUntil("a PNG lands in Downloads", [&] {
            const QStringList files = downloads.entryList({QStringLiteral("*.png")}, QDir::Files);
            if (files.size() != 1)
                return false;
            saved = downloads.filePath(files.first());
            return QImageReader(saved).canRead();
        });
        EXPECT_EQ(QImageReader(saved).size(), QSize(1920, 1080));
        // The toast shows on the main window, beside the dialog, once the screen shows it.
        const bool toasted = waitUntil("the Saved to toast shows", [&] {
            QWidget* toast = accessible(QStringLiteral("Saved to ") + QDir::toNativeSeparators(saved));
            if (!toast || toast->window() != m_window)
                return false;
            const QPoint centre = onWindow(toast, toast->rect().center());
            return !near(patchColor(beforeSave, centre, 4), patchColor(grab(), centre, 4), 20);
        });
        screenshot(QStringLiteral("07-saved"), true);
        if (QAbstractButton* close = buttonWithText(dialog, QStringLiteral("Close")))
            click(close);
        waitUntil("the dialog closes", [&] { return !m_window->findChild<QDialog*>(); });
        return written && toasted;
    }

    // Before the window closes, the program finishes what it asked the servers: the
    // player-stats reads go out one a second, and a read still waiting for its turn when
    // the program ends would never be unwound. Quiet means no request for two turns.
    bool waitUntilQuiet()
    {
        QElapsedTimer sinceLast;
        sinceLast.start();
        int seen = m_servers.requestCount();
        const bool quiet = waitUntil("the program stops asking the servers", [&] {
            if (m_servers.requestCount() != seen) {
                seen = m_servers.requestCount();
                sinceLast.restart();
            }
            return sinceLast.elapsed() >= 2500;
        }, 90000);
        return quiet;
    }

    void stopGame()
    {
        if (!m_game)
            return;
        m_game->kill();
        m_game->waitForFinished(10000);
        m_game.reset();
    }

    static void closeAll()
    {
        if (QMainWindow* window = mainWindow())
            window->close();
        else
            QCoreApplication::exit(1);
    }

    E2eSteamHome& m_steam;
    E2eServers& m_servers;
    QString m_home;
    QMainWindow* m_window = nullptr;
    std::unique_ptr<QProcess> m_game;
    int m_failures = 0;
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

    Road road(steam, servers, home);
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
