// The whole program with a library of 2,000 games, under Xvfb like the end-to-end test:
//
//  - the first painted frame: from runMainLoop until the library grid, holding its games,
//    gets its first paint event (goal: under 400 ms with the caches of an earlier run;
//    the cold start, with no app data at all, is measured too);
//  - an unlock written to the running game's stats file until the unlock toast's card
//    gets its first paint event (goal: under 1 s);
//  - resident memory once the grid was scrolled end to end with every cover a 600 × 900
//    JPEG (goal: under 150 MB), read from /proc/self/status at its peak and at the end;
//  - resident memory after each of five showcases made and closed on the Platinum
//    Showcase page (goal: after the fifth within a few MB of after the first).
//
// Every measured run is a program of its own: the app keeps process-wide state, so a
// second start in one process would not be a start. This program is both sides. As the
// benchmark it writes the Steam home, runs the fake servers on a thread of their own
// and starts itself with "--child <mode>" for each run; the child runs the real host on
// the end-to-end app library and reports on stdout, one "@@" line each: "mark" right
// before the measured stretch begins, "done <ms>" from inside the event filter that
// sees its end (the figure is the child's own clock), "settle" when it waits for the
// servers to go quiet (answered "settled" on its stdin) and "value <name> <number>".
// The benchmark's real-time clock runs from "mark" to "done" only.
//
// A driver starts once the grid has painted its games, from that paint: its waits run
// nested event loops, and one begun before the app's start-up ran would hold that
// start-up behind it.
//
//   xvfb-run -a -s "-screen 0 1440x900x24" build-rel/bin/bench_end_to_end
#include "bench/BenchIterations.h"
#include "host/HostApplication.h"
#include "tests/e2e/E2eServers.h"
#include "tests/e2e/E2eSteamHome.h"
#include "tests/support/SteamFolderBuilder.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include <malloc.h>
#include <unistd.h>

using namespace kestrovin;
using namespace kestrovin::test;
using kestrovin::bench::benchIterations;
using kestrovin::bench::benchRunsOnce;

namespace {

constexpr int gameCount = 2000;
// Not the end-to-end test's names: a game it runs must not be taken for one of these.
const QString gameNames = QStringLiteral("Bench Game");
constexpr QSize coverSize(600, 900);
// A run that has not reached its next step by then has failed.
constexpr int stepLimitMs = 120000;
// Unlocks written in one toast run; showcases made in one memory run.
constexpr int toastCount = 5;
constexpr int showcaseRounds = 5;

QString appLibrary()
{
    return QStringLiteral(KESTROVIN_E2E_APP_LIBRARY);
}

QByteArray jpeg(const QColor& color, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// ---------------------------------------------------------------------------------
// The child: the program itself, measured from inside.

void report(const QByteArray& line)
{
    const QByteArray out = "@@ " + line + '\n';
    // Unbuffered: the benchmark stops its clock when it reads the line.
    (void)!::write(STDOUT_FILENO, out.constData(), size_t(out.size()));
}

void reportValue(const char* name, double value)
{
    report(QByteArray("value ") + name + ' ' + QByteArray::number(value, 'f', 3));
}

// Kilobytes of one "/proc/self/status" line ("VmRSS", "VmHWM").
qint64 statusKb(const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QMainWindow* mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(widget))
            return window;
    }
    return nullptr;
}

// The library grid whose viewport `object` is, once it holds games (its rows overflow
// the view), or null.
QAbstractScrollArea* gridOfViewport(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    auto* grid = widget ? qobject_cast<QAbstractScrollArea*>(widget->parentWidget()) : nullptr;
    if (!grid || grid->objectName() != QLatin1String("libraryGrid") || grid->viewport() != widget)
        return nullptr;
    return grid->verticalScrollBar()->maximum() > 0 ? grid : nullptr;
}

// Sees every event of the UI thread: notes the grid's first paint with games and each
// first paint of an unlock toast card.
class PaintWatch : public QObject {
public:
    QElapsedTimer clock;
    QAbstractScrollArea* grid = nullptr;
    std::optional<qint64> gridPaintNs;
    // Armed by the toast step; the first paint of a shown card fires it.
    std::function<void()> onToastPaint;
    std::function<void()> onGridPaint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (!gridPaintNs) {
            if (QAbstractScrollArea* found = gridOfViewport(watched)) {
                gridPaintNs = clock.nsecsElapsed();
                grid = found;
                if (onGridPaint)
                    onGridPaint();
            }
        }
        if (onToastPaint && watched->objectName() == QLatin1String("unlockToastCard"))
            std::exchange(onToastPaint, nullptr)();
        return false;
    }
};

// Lines the benchmark writes to the child's stdin.
class ParentLines : public QObject {
public:
    ParentLines()
        : m_notifier(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] {
            char buffer[256];
            const ssize_t length = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (length <= 0) {
                m_notifier.setEnabled(false);
                m_closed = true;
                return;
            }
            m_buffer.append(buffer, length);
        });
    }
    // Takes one line if it came; false otherwise.
    bool take(const QByteArray& line)
    {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end < 0 || m_buffer.left(end).trimmed() != line)
            return false;
        m_buffer.remove(0, end + 1);
        return true;
    }
    bool closed() const { return m_closed; }

private:
    QSocketNotifier m_notifier;
    QByteArray m_buffer;
    bool m_closed = false;
};

// Runs the event loop (no sleeps, so the app's own events are never held back) until
// the condition holds or the limit passes.
bool waitUntil(const std::function<bool()>& condition, int limitMs = stepLimitMs)
{
    if (condition())
        return true;
    // A condition may consume what it looks at, so it is asked once more only when
    // it has not held yet.
    bool held = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition()) {
            held = true;
            loop.quit();
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    limit.start(limitMs);
    loop.exec();
    return held || condition();
}

// Asks the benchmark to wait until the fake servers went quiet.
bool settle(ParentLines& parent)
{
    report("settle");
    return waitUntil([&] { return parent.take("settled") || parent.closed(); }) && !parent.closed();
}

void closeWindow()
{
    if (QMainWindow* window = mainWindow())
        window->close();
    else
        QCoreApplication::exit(3);
}

void fail(const QByteArray& why)
{
    report("error " + why);
    closeWindow();
}

// The first painted frame: the stretch ends at the grid's first paint with games; with
// "settle", the run then waits for the servers to go quiet (so that the caches it
// fills are whole) before it closes.
void driveFirstFrame(PaintWatch& watch, ParentLines& parent, bool settleAfter)
{
    watch.onGridPaint = [&watch, &parent, settleAfter] {
        report("done " + QByteArray::number(watch.gridPaintNs.value() / 1e6, 'f', 3));
        reportValue("rss_at_first_frame_mb", statusKb("VmRSS") / 1024.0);
        // The frame is on screen once the paint that began here has ended.
        QTimer::singleShot(0, [&watch] { reportValue("frame_painted_ms", watch.clock.nsecsElapsed() / 1e6); });
        QTimer::singleShot(0, [&parent, settleAfter] {
            if (settleAfter && !settle(parent))
                return fail("no answer to settle");
            closeWindow();
        });
    };
    QTimer::singleShot(stepLimitMs, [&watch] {
        if (!watch.gridPaintNs)
            fail("the grid never painted its games");
    });
}

// Runs `driver` once the grid has painted its games: from the event loop, right after
// that paint, when the app's start-up is done.
void afterGridPaint(PaintWatch& watch, std::function<void()> driver)
{
    watch.onGridPaint = [driver = std::move(driver)] { QTimer::singleShot(0, driver); };
    QTimer::singleShot(stepLimitMs, [&watch] {
        if (!watch.gridPaintNs)
            fail("the grid never painted its games");
    });
}

// The running game: a copy of a small system program in the game's install folder,
// which the process list reports from there.
std::unique_ptr<QProcess> startGame(const E2eGame& game)
{
    const QString sleepProgram = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    const QString executable = game.installDir + QStringLiteral("/harbor-game");
    QFile::remove(executable);
    if (sleepProgram.isEmpty() || !QFile::copy(sleepProgram, executable))
        return nullptr;
    QFile::setPermissions(executable, QFile::permissions(executable) | QFile::ExeOwner);
    auto process = std::make_unique<QProcess>();
    process->start(executable, {QStringLiteral("600")});
    if (!process->waitForStarted())
        return nullptr;
    return process;
}

// The game with the most achievements left to unlock (never the complete first one).
const E2eGame& gameToPlay(const E2eSteamHome& steam)
{
    const E2eGame* best = &steam.games().at(1);
    for (const E2eGame& game : steam.games()) {
        if (game.achievements - game.unlocked > best->achievements - best->unlocked)
            best = &game;
    }
    return *best;
}

// Unlock written → toast painted, `count` times in one run: the game is started and
// the app follows it; then, each time no card shows, the next unlock is written.
void driveToast(PaintWatch& watch, ParentLines& parent, const QString& home, int count)
{
    afterGridPaint(watch, [&watch, &parent, home, count] {
        // The library settles first, so the unlocks do not queue behind its start.
        if (!settle(parent))
            return fail("no answer to settle");

        const E2eSteamHome steam(home, gameCount, gameNames);
        const E2eGame& game = gameToPlay(steam);
        std::unique_ptr<QProcess> running = startGame(game);
        if (!running)
            return fail("the game did not start");
        // Playing now shows the game: its cover and its achievement list are on screen.
        const QString cover = QStringLiteral("game-cover-%1").arg(game.appId);
        const auto playingNow = [cover] {
            QMainWindow* window = mainWindow();
            QWidget* list = window ? window->findChild<QWidget*>(QStringLiteral("achievementListView")) : nullptr;
            QWidget* header = window ? window->findChild<QWidget*>(cover) : nullptr;
            return list && list->isVisible() && header && header->isVisible();
        };
        if (!waitUntil(playingNow))
            return fail("the app never followed the started game");
        if (!settle(parent))
            return fail("no answer to settle");

        const int unlocks = std::min(count, game.achievements - game.unlocked);
        for (int i = 0; i < unlocks; ++i) {
            QWidget* card = mainWindow() ? mainWindow()->findChild<QWidget*>(QStringLiteral("unlockToastCard")) : nullptr;
            if (!waitUntil([card] { return !card || !card->isVisible(); }))
                return fail("a toast never went");
            bool painted = false;
            QElapsedTimer sinceWrite;
            watch.onToastPaint = [&painted, &sinceWrite] {
                painted = true;
                report("done " + QByteArray::number(sinceWrite.nsecsElapsed() / 1e6, 'f', 3));
            };
            report("mark");
            sinceWrite.start();
            steam.writeStats(game, game.unlocked + 1 + i, QDateTime::currentSecsSinceEpoch());
            if (!waitUntil([&painted] { return painted; }, 30000)) {
                watch.onToastPaint = nullptr;
                return fail("no toast was painted");
            }
        }
        running->kill();
        running->waitForFinished();
        closeWindow();
    });
}

// Resident memory: the grid is scrolled a page at a time from top to bottom; at each
// page the servers go quiet, so every cover in view was asked for and answered. Run
// once only to see that it works, it stops after a few pages.
void driveMemory(PaintWatch& watch, ParentLines& parent)
{
    const int pageLimit = benchRunsOnce() ? 3 : std::numeric_limits<int>::max();
    afterGridPaint(watch, [&watch, &parent, pageLimit] {
        if (!settle(parent))
            return fail("no answer to settle");
        report("mark");
        QScrollBar* bar = watch.grid->verticalScrollBar();
        int pages = 0;
        for (;;) {
            if (!settle(parent))
                return fail("no answer to settle");
            QCoreApplication::processEvents();
            ++pages;
            if (bar->value() >= bar->maximum() || pages >= pageLimit)
                break;
            bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
        }
        report("done 0");
        reportValue("pages", pages);
        reportValue("rss_final_mb", statusKb("VmRSS") / 1024.0);
        reportValue("rss_peak_mb", statusKb("VmHWM") / 1024.0);
        closeWindow();
    });
}

// The first shown widget of that accessible name in the main window.
QWidget* shownWithName(const QString& name)
{
    QMainWindow* window = mainWindow();
    if (!window)
        return nullptr;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->accessibleName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

QAbstractButton* shownButton(QWidget* under, const QString& text)
{
    if (!under)
        return nullptr;
    for (QAbstractButton* button : under->findChildren<QAbstractButton*>()) {
        if (button->text() == text && button->isVisible() && button->isEnabled())
            return button;
    }
    return nullptr;
}

// A press and a release in the middle of the widget, as a click with the mouse arrives.
void clickOn(QWidget* widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

QDialog* shownDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Resident memory after showcases: the Platinum Showcase page makes a showcase `rounds`
// times. Each dialog is closed from a turn of the main loop that then ends: the dialog's
// deletion waits for that loop (not for a nested one a wait would run), and the next turn
// reads the memory once it went and the servers are quiet.
class ShowcaseRounds : public std::enable_shared_from_this<ShowcaseRounds> {
public:
    ShowcaseRounds(ParentLines& parent, QAbstractButton* create, int rounds)
        : m_parent(parent)
        , m_create(create)
        , m_rounds(rounds)
    {
    }

    void makeOne()
    {
        if (!m_create)
            return fail("the Create showcase button went");
        ++m_round;
        m_create->click();
        QDialog* dialog = nullptr;
        if (!waitUntil([&] { return (dialog = shownDialog()) != nullptr; }))
            return fail("the showcase dialog never opened");
        QAbstractButton* close = nullptr;
        if (!waitUntil([&] { return (close = shownButton(dialog, QStringLiteral("Close"))) != nullptr; }))
            return fail("the dialog has no Close button");
        // Painted as the user sees it before it is closed.
        QCoreApplication::processEvents();
        m_closing = dialog;
        close->click();
        QTimer::singleShot(0, [self = shared_from_this()] { self->afterClose(); });
    }

private:
    void afterClose()
    {
        if (!waitUntil([&] { return !m_closing; }))
            return fail("the closed dialog was never deleted");
        if (!settle(m_parent))
            return fail("no answer to settle");
        reportValue(QByteArray("rss_after_round_" + QByteArray::number(m_round) + "_mb").constData(),
                    statusKb("VmRSS") / 1024.0);
        if (m_round < m_rounds) {
            QTimer::singleShot(0, [self = shared_from_this()] { self->makeOne(); });
            return;
        }
        report("done 0");
        reportValue("rss_peak_mb", statusKb("VmHWM") / 1024.0);
        // What the allocator kept of freed memory, as opposed to what something still holds.
        malloc_trim(0);
        reportValue("rss_after_trim_mb", statusKb("VmRSS") / 1024.0);
        closeWindow();
    }

    ParentLines& m_parent;
    QPointer<QAbstractButton> m_create;
    QPointer<QDialog> m_closing;
    int m_rounds;
    int m_round = 0;
};

void driveShowcase(PaintWatch& watch, ParentLines& parent, int rounds)
{
    afterGridPaint(watch, [&parent, rounds] {
        if (!settle(parent))
            return fail("no answer to settle");
        QWidget* entry = shownWithName(QStringLiteral("Platinum Showcase"));
        if (!entry)
            return fail("no Platinum Showcase entry in the sidebar");
        clickOn(entry);
        QAbstractButton* create = nullptr;
        if (!waitUntil([&] {
                create = shownButton(mainWindow(), QStringLiteral("Create showcase"));
                return create && shownWithName(QStringLiteral("1 platinum game"));
            }))
            return fail("the Create showcase button never showed with the platinum game");
        if (!settle(parent))
            return fail("no answer to settle");
        reportValue("rss_before_mb", statusKb("VmRSS") / 1024.0);
        report("mark");
        std::make_shared<ShowcaseRounds>(parent, create, rounds)->makeOne();
    });
}

int runChild(int argc, char** argv, const QByteArray& mode)
{
    QApplication application(argc, argv);
    PaintWatch watch;
    ParentLines parent;
    application.installEventFilter(&watch);
    const QString home = qEnvironmentVariable("HOME");

    if (mode == "first-frame" || mode == "first-frame-settle")
        driveFirstFrame(watch, parent, mode == "first-frame-settle");
    else if (mode == "toast")
        driveToast(watch, parent, home, benchIterations(toastCount));
    else if (mode == "memory")
        driveMemory(watch, parent);
    else if (mode == "showcase")
        driveShowcase(watch, parent, showcaseRounds);
    else
        return 2;

    if (mode.startsWith("first-frame"))
        report("mark");
    watch.clock.start();
    const int status = host::runMainLoop(application, appLibrary());
    report("exit " + QByteArray::number(status));
    return status;
}

// ---------------------------------------------------------------------------------
// The benchmark side: the Steam home, the fake servers and the runs.

// One Steam home of 2,000 games under a temporary HOME, shared by every run, and the
// fake servers on a thread of their own.
class Rig {
public:
    static Rig& shared()
    {
        if (!holder())
            holder().reset(new Rig);
        return *holder();
    }
    // Stops the servers while the application object still exists.
    static void release() { holder().reset(); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString root = m_home.path();
        environment.insert(QStringLiteral("HOME"), root);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/.runtime"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("KESTROVIN_APPEARANCE"), QStringLiteral("dark"));
        environment.remove(QStringLiteral("CRASH_REPORT_DSN"));
        return environment;
    }

    // Everything the app wrote: the next run starts cold.
    void forgetAppData() const
    {
        for (const char* folder : {"/.config", "/.local/share", "/.cache"})
            QDir(m_home.path() + QLatin1String(folder)).removeRecursively();
    }

    // Requests every fake server has seen.
    int requestCount()
    {
        int count = 0;
        QMetaObject::invokeMethod(m_context, [&] { count = m_servers->requestCount(); }, Qt::BlockingQueuedConnection);
        return count;
    }
    QStringList unrouted()
    {
        QStringList lines;
        QMetaObject::invokeMethod(m_context, [&] { lines = m_servers->unrouted(); }, Qt::BlockingQueuedConnection);
        return lines;
    }
    int coverRequests()
    {
        int count = 0;
        QMetaObject::invokeMethod(m_context, [&] {
            for (const RecordedHttpRequest& request : m_servers->storeAssets().requests())
                count += request.path.endsWith(QLatin1String("/library_600x900.jpg")) ? 1 : 0;
        }, Qt::BlockingQueuedConnection);
        return count;
    }

    // Waits until no request reached the servers for a while.
    void waitForQuiet()
    {
        constexpr int quietMs = 400;
        int seen = requestCount();
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < quietMs) {
            QThread::msleep(25);
            const int now = requestCount();
            if (now != seen) {
                seen = now;
                quiet.restart();
            }
        }
    }

    ~Rig()
    {
        QMetaObject::invokeMethod(m_context, [this] { m_servers.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }

private:
    static std::unique_ptr<Rig>& holder()
    {
        static std::unique_ptr<Rig> rig;
        return rig;
    }

    Rig()
        : m_steam(m_home.path(), gameCount, gameNames)
    {
        QDir().mkpath(m_home.path() + QStringLiteral("/Downloads"));
        QDir().mkpath(m_home.path() + QStringLiteral("/.runtime"));
        QFile::setPermissions(m_home.path() + QStringLiteral("/.runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_steam.write();
        // Steam's own copies of the covers, where it has them, at their real size too.
        const QByteArray libraryCover = jpeg(QColor(70, 110, 150), coverSize);
        const QString steamDir = SteamFolderBuilder(m_home.path()).steamDir();
        for (const E2eGame& game : m_steam.games()) {
            QFile file(steamDir + QStringLiteral("/appcache/librarycache/%1/library_600x900.jpg").arg(game.appId));
            if (file.exists() && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(libraryCover);
        }

        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.setObjectName(QStringLiteral("fake servers"));
        m_thread.start();
        QMetaObject::invokeMethod(m_context, [this] { startServers(); }, Qt::BlockingQueuedConnection);
    }

    void startServers()
    {
        m_servers = std::make_unique<E2eServers>(m_steam);
        // Covers at their real size; the store items answers hold only the games asked
        // for, as Steam's do (the road's small library gets every game each time).
        const QByteArray cover = jpeg(QColor(150, 90, 60), coverSize);
        for (const E2eGame& game : m_steam.games()) {
            m_servers->storeAssets().on(
                "GET", QStringLiteral("/store_item_assets/steam/apps/%1/library_600x900.jpg").arg(game.appId),
                FakeHttpAnswer::bytes(cover));
        }
        const E2eSteamHome& steam = m_steam;
        const auto storeItems = [&steam](const RecordedHttpRequest& request) {
            const QString input = request.queryValue(QStringLiteral("input_json")).value_or(QString());
            QSet<qint64> asked;
            const QJsonArray ids = QJsonDocument::fromJson(input.toUtf8()).object().value(QStringLiteral("ids")).toArray();
            for (const QJsonValue& id : ids)
                asked.insert(id.toObject().value(QStringLiteral("appid")).toInteger());
            QJsonArray items;
            for (const E2eGame& game : steam.games()) {
                if (!asked.contains(game.appId))
                    continue;
                const QString assets = QStringLiteral("steam/apps/%1/${FILENAME}").arg(game.appId);
                items.append(QJsonObject{
                    {QStringLiteral("item_type"), 0},
                    {QStringLiteral("id"), game.appId},
                    {QStringLiteral("success"), 1},
                    {QStringLiteral("visible"), true},
                    {QStringLiteral("type"), 0},
                    {QStringLiteral("appid"), game.appId},
                    {QStringLiteral("name"), game.name},
                    {QStringLiteral("assets"),
                     QJsonObject{{QStringLiteral("asset_url_format"), assets},
                                 {QStringLiteral("library_capsule"), QStringLiteral("library_600x900.jpg")},
                                 {QStringLiteral("library_hero"), QStringLiteral("library_hero.jpg")},
                                 {QStringLiteral("header"), QStringLiteral("header.jpg")}}}});
            }
            const QJsonObject body{{QStringLiteral("response"), QJsonObject{{QStringLiteral("store_items"), items}}}};
            return FakeHttpAnswer::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
        };
        m_servers->webApi().on("GET", QStringLiteral("/IStoreBrowseService/GetItems/v1/"), storeItems);
        m_servers->content().on("GET", QStringLiteral("/IStoreBrowseService/GetItems/v1/"), storeItems);
    }

    QTemporaryDir m_home{QDir::tempPath() + QStringLiteral("/kestrovin-bench-home-XXXXXX")};
    E2eSteamHome m_steam;
    QThread m_thread;
    QObject* m_context = nullptr;
    std::unique_ptr<E2eServers> m_servers;
};

// One run of the program as a child process, read line by line.
class ChildRun {
public:
    explicit ChildRun(const QByteArray& mode)
    {
        m_process.setProcessEnvironment(Rig::shared().environment());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::fromLatin1(mode)});
    }
    ~ChildRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The next "@@" line, without its prefix; empty when the run ended or hung.
    QByteArray next()
    {
        for (;;) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith("@@ "))
                    return line.mid(3);
            }
            if (!m_process.waitForReadyRead(stepLimitMs) && !m_process.canReadLine())
                return {};
        }
    }

    // Handles "settle" and "value" lines until one of another kind comes.
    QByteArray nextStep(benchmark::State& state)
    {
        for (;;) {
            const QByteArray line = next();
            if (line == "settle") {
                Rig::shared().waitForQuiet();
                m_process.write("settled\n");
                m_process.waitForBytesWritten();
                continue;
            }
            if (line.startsWith("value ")) {
                const QList<QByteArray> parts = line.split(' ');
                state.counters[parts.value(1).toStdString()] = parts.value(2).toDouble();
                continue;
            }
            return line;
        }
    }

    // The exit status of the run, once it ended.
    int finish(benchmark::State& state)
    {
        for (QByteArray line = nextStep(state); !line.isEmpty(); line = nextStep(state)) {
            if (line.startsWith("exit "))
                break;
        }
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(stepLimitMs))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
};

// Runs the measured stretch of one child: the clock runs from its "mark" to its "done".
// Answers false (and says why) when the run failed.
bool measureStretch(benchmark::State& state, ChildRun& child, double* childMs)
{
    const QByteArray mark = child.nextStep(state);
    if (mark != "mark") {
        state.SkipWithError(("the run did not start: " + mark).constData());
        return false;
    }
    state.ResumeTiming();
    const QByteArray done = child.nextStep(state);
    state.PauseTiming();
    if (!done.startsWith("done ")) {
        state.SkipWithError(("the run failed: " + done).constData());
        return false;
    }
    *childMs = done.mid(5).toDouble();
    return true;
}

void firstFrame(benchmark::State& state, bool cold)
{
    Rig& rig = Rig::shared();
    if (!cold) {
        // An earlier run that stays until the servers go quiet fills the caches.
        ChildRun warmUp("first-frame-settle");
        if (warmUp.finish(state) != 0) {
            state.SkipWithError("the warm-up run failed");
            return;
        }
    }
    double totalChildMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold)
            rig.forgetAppData();
        ChildRun child("first-frame");
        double childMs = 0;
        if (!measureStretch(state, child, &childMs))
            break;
        totalChildMs += childMs;
        if (const int status = child.finish(state); status != 0) {
            state.SkipWithError(("the program ended with " + std::to_string(status)).c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["child_ms"] = benchmark::Counter(totalChildMs, benchmark::Counter::kAvgIterations);
    state.counters["games"] = gameCount;
    state.SetLabel(cold ? "no app data" : "caches of an earlier run");
}

void BM_FirstPaintedFrameCold(benchmark::State& state)
{
    firstFrame(state, true);
}

void BM_FirstPaintedFrameWarm(benchmark::State& state)
{
    firstFrame(state, false);
}

void BM_UnlockWrittenToToastPainted(benchmark::State& state)
{
    ChildRun child("toast");
    double totalChildMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        double childMs = 0;
        if (!measureStretch(state, child, &childMs))
            break;
        totalChildMs += childMs;
        state.ResumeTiming();
    }
    if (const int status = child.finish(state); status != 0)
        state.SkipWithError(("the program ended with " + std::to_string(status)).c_str());
    state.counters["child_ms"] = benchmark::Counter(totalChildMs, benchmark::Counter::kAvgIterations);
}

// One run of the child from its "mark" to its end; false (and why) when it failed.
bool runChildToEnd(benchmark::State& state, const QByteArray& mode)
{
    ChildRun child(mode);
    double childMs = 0;
    if (!measureStretch(state, child, &childMs))
        return false;
    if (const int status = child.finish(state); status != 0) {
        state.SkipWithError(("the program ended with " + std::to_string(status)).c_str());
        return false;
    }
    return true;
}

void BM_ResidentMemoryAfterScrollingEveryCover(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const int coversBefore = Rig::shared().coverRequests();
        if (!runChildToEnd(state, "memory"))
            break;
        state.counters["covers_served"] = Rig::shared().coverRequests() - coversBefore;
        state.ResumeTiming();
    }
    const QStringList unrouted = Rig::shared().unrouted();
    state.counters["unrouted_requests"] = unrouted.size();
    for (const QString& line : unrouted.mid(0, 10))
        std::fprintf(stderr, "unrouted: %s\n", qPrintable(line));
}

void BM_ResidentMemoryAfterShowcases(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        if (!runChildToEnd(state, "showcase"))
            break;
        const std::string last = "rss_after_round_" + std::to_string(showcaseRounds) + "_mb";
        state.counters["rss_growth_after_first_mb"] = state.counters[last] - state.counters["rss_after_round_1_mb"];
        state.ResumeTiming();
    }
}

} // namespace

// The cold runs go first: the warm runs reuse what they leave.
BENCHMARK(BM_FirstPaintedFrameCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchIterations(3));
BENCHMARK(BM_FirstPaintedFrameWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchIterations(5));
BENCHMARK(BM_UnlockWrittenToToastPainted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchIterations(toastCount));
BENCHMARK(BM_ResidentMemoryAfterScrollingEveryCover)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ResidentMemoryAfterShowcases)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--child") == 0)
            return runChild(argc, argv, QByteArray(argv[i + 1]));
    }
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Rig::release();
    return 0;
}
