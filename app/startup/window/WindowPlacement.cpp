#include "app/startup/window/WindowPlacement.h"


#include "app/core/AppLog.h"
#include "app/startup/window/CloseFlusher.h"
#include "app/startup/window/PlacementCapturer.h"
#include "app/core/SettingsStore.h"
#include "app/core/StackTrace.h"
#include "app/startup/window/TimeLimitExceeded.h"
#include "app/core/TracedError.h"
#include "app/startup/window/WindowPlacementListener.h"
#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"

#include <QCoro/QCoroFuture>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace kestrovin {

namespace {

constexpr double minimumOverlapWidth = 120;
constexpr double minimumOverlapHeight = 40;
constexpr double defaultWidth = 1280;
constexpr double defaultHeight = 720;
constexpr auto restoreTimeLimit = std::chrono::seconds(2);
constexpr auto captureDebounce = std::chrono::milliseconds(500);
constexpr auto closeFlushTimeLimit = std::chrono::seconds(1);

MethodChannel windowChannel()
{
    return MethodChannel(QString::fromLatin1(channels::windowControl));
}

MethodChannel screenChannel()
{
    return MethodChannel(QString::fromLatin1(channels::screen));
}

double nan()
{
    return std::numeric_limits<double>::quiet_NaN();
}

// An absent or null member gives `fallback`; a member that is no number gives NaN.
double numberIn(const QVariantMap& map, const char* key, double fallback)
{
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid() || value.isNull())
        return fallback;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : nan();
}

// The window control takes the rectangle as its top-left corner and its size. (Built
// outside the coroutines: GCC 12 cannot compile these initialiser lists inside one.)
QVariantMap boundsArguments(const WindowBounds& bounds)
{
    return {
        {QStringLiteral("x"), bounds.x},
        {QStringLiteral("y"), bounds.y},
        {QStringLiteral("width"), bounds.width},
        {QStringLiteral("height"), bounds.height},
    };
}

QVariantMap closePreventionArguments(bool enabled)
{
    return {{QStringLiteral("enabled"), enabled}};
}

DisplayArea displayAreaOf(const QVariantMap& display, const QVariant& primaryId)
{
    const double width = numberIn(display, "width", nan());
    const double height = numberIn(display, "height", nan());
    const WindowBounds visible{numberIn(display, "visibleX", 0), numberIn(display, "visibleY", 0),
                               numberIn(display, "visibleWidth", width), numberIn(display, "visibleHeight", height)};
    const QVariant id = display.value(QStringLiteral("id"));
    return {visible, id.isValid() && !id.isNull() && id == primaryId};
}

double overlap(double start, double length, double areaStart, double areaLength)
{
    return std::max(0.0, std::min(start + length, areaStart + areaLength) - std::max(start, areaStart));
}

// Keeps `value` within [low, high]; when the range is empty (the window is wider than
// the area, which clampIntoArea rules out) the low edge wins.
double clampInto(double value, double low, double high)
{
    return std::max(low, std::min(value, high));
}

// Shows the window and waits, within the verifier's limit, until it is on screen. A
// window system that is slow to put it there (a busy machine) is no failure of the
// program: that is a warning, and the placement goes on. A show that fails throws.
QCoro::Task<> showWithinTimeLimit(RestoreVerifier verifier)
{
    try {
        co_await failAfterTimeLimit(verifier.show(), verifier.timeLimit, QStringLiteral("showing the window"));
    } catch (const TimeLimitExceeded&) {
        logWarning(QStringLiteral("the window is slow to come on screen; going on with its placement"),
                   std::current_exception());
    }
}

} // namespace

bool isUsableBounds(const WindowBounds& bounds)
{
    return std::isfinite(bounds.x) && std::isfinite(bounds.y) && std::isfinite(bounds.width)
        && std::isfinite(bounds.height) && bounds.width > 0 && bounds.height > 0;
}

QCoro::Task<> setUpWindowPlacement(std::shared_ptr<SettingsStore> store)
{
    co_await initializeWindowControl();

    const AppSettings saved = store->current();
    const RestoreResult restored = co_await restoreWindowPlacement(
        WindowRestorer{&queryDisplays, &applyWindowBounds, restoreTimeLimit}, saved.windowMaximized,
        saved.windowBounds);

    auto capturer = PlacementCapturer::create(
        {&readWindowBounds, &isWindowMaximized,
         [store](std::optional<WindowBounds> bounds, bool maximized) {
             return persistWindowPlacement(store, bounds, maximized);
         }},
        saved.windowBounds, captureDebounce);
    auto flusher = CloseFlusher::create(
        {[capturer] { return capturer->flushCapture(); }, [] { return setWindowClosePrevention(false); },
         &closeWindow},
        closeFlushTimeLimit);
    ChannelRegistry* registry = ChannelRegistry::instance();
    if (!registry) {
        throw PlatformException({QString::fromLatin1(channel_errors::unavailable),
                                 QStringLiteral("No channel registry is running for the window control"), {}});
    }
    std::make_shared<WindowPlacementListener>(capturer, flusher)->registerWith(registry);

    co_await setWindowClosePrevention(true);

    // The check runs on the event loop's next turn, once start-up has handed over the
    // app's view; it shows the window first. Nothing waits for it.
    const RestoreVerifier verifier{&readWindowBounds, &applyWindowBounds, &isWindowVisible, &showWindow,
                                   &maximizeWindow};
    Clock::current()
        .singleShot(std::chrono::milliseconds(0),
                    [verifier, restored] {
                        // Kept reachable for the whole process, as start-up itself is: the
                        // window may close while a check still waits.
                        static auto* running = new std::optional<QCoro::Task<>>();
                        running->emplace(verifyRestoredWindow(verifier, restored.maximized, restored.placement));
                    })
        .release();
}

QCoro::Task<RestoreResult> restoreWindowPlacement(WindowRestorer restorer, bool savedMaximized,
                                                  std::optional<WindowBounds> savedBounds)
{
    std::optional<WindowBounds> placement;
    try {
        const QList<DisplayArea> displays = co_await failAfterTimeLimit(
            restorer.queryDisplays(), restorer.timeLimit, QStringLiteral("the display query"));
        placement = fitToDisplays(displays, savedBounds);
        if (placement) {
            co_await failAfterTimeLimit(restorer.setBounds(*placement), restorer.timeLimit,
                                        QStringLiteral("setting the window bounds"));
        }
    } catch (...) {
        logWindowPlacementError(QStringLiteral("window placement restore failed"), std::current_exception());
    }
    co_return RestoreResult{placement, savedMaximized};
}

std::optional<WindowBounds> fitToDisplays(const QList<DisplayArea>& displays,
                                          const std::optional<WindowBounds>& savedBounds)
{
    QList<DisplayArea> usable;
    for (const DisplayArea& display : displays) {
        if (isUsableBounds(display.visibleArea))
            usable.append(display);
    }
    if (usable.isEmpty())
        return std::nullopt;
    if (!savedBounds || !isUsableBounds(*savedBounds))
        return defaultPlacement(usable);

    const WindowBounds& saved = *savedBounds;
    const DisplayArea* winner = nullptr;
    double winnerArea = 0;
    for (const DisplayArea& display : usable) {
        const WindowBounds& area = display.visibleArea;
        const double width = overlap(saved.x, saved.width, area.x, area.width);
        const double height = overlap(saved.y, saved.height, area.y, area.height);
        if (width < minimumOverlapWidth || height < minimumOverlapHeight)
            continue;
        // Strictly larger only: on a tie the display listed first keeps the window.
        if (!winner || width * height > winnerArea) {
            winner = &display;
            winnerArea = width * height;
        }
    }
    if (!winner)
        return defaultPlacement(usable);
    return clampIntoArea(saved, winner->visibleArea);
}

WindowBounds clampIntoArea(const WindowBounds& bounds, const WindowBounds& area)
{
    const double width = std::min(bounds.width, area.width);
    const double height = std::min(bounds.height, area.height);
    return {clampInto(bounds.x, area.x, area.x + area.width - width),
            clampInto(bounds.y, area.y, area.y + area.height - height), width, height};
}

WindowBounds defaultPlacement(const QList<DisplayArea>& displays)
{
    const auto primary = std::find_if(displays.begin(), displays.end(),
                                      [](const DisplayArea& display) { return display.isPrimary; });
    const WindowBounds& area = (primary != displays.end() ? *primary : displays.first()).visibleArea;
    const double width = std::min(area.width, defaultWidth);
    const double height = std::min(area.height, defaultHeight);
    return {area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width, height};
}

QCoro::Task<> verifyRestoredWindow(RestoreVerifier verifier, bool maximized, std::optional<WindowBounds> placement)
{
    // The host keeps its window hidden until now, when it has its bounds and the app's
    // view. A window left maximized is maximized while still hidden, so that it comes up
    // maximized rather than at its normal bounds first; then the window is shown, its
    // first frame already at its place, and the checks below see the bounds the window
    // system gave the shown window.
    if (maximized) {
        try {
            co_await failAfterTimeLimit(verifier.maximize(), verifier.timeLimit, QStringLiteral("maximizing the window"));
        } catch (...) {
            logWindowPlacementError(QStringLiteral("restoring the maximized window failed"), std::current_exception());
        }
    }
    try {
        const bool visible = co_await failAfterTimeLimit(verifier.isVisible(), verifier.timeLimit,
                                                         QStringLiteral("asking whether the window is visible"));
        if (!visible)
            co_await showWithinTimeLimit(verifier);
    } catch (...) {
        logWindowPlacementError(QStringLiteral("ensuring the window is visible failed"), std::current_exception());
    }
    // A maximized window fills its display: its normal bounds are kept for when the user
    // unmaximizes it, and setting them now would unmaximize it.
    if (placement && !maximized) {
        // Every check runs: a window manager may move the window again after the
        // first one found it in place.
        for (int check = 0; check < verifier.checks; ++check) {
            // A sleep ended early means the application is quitting.
            if (check > 0 && !co_await Clock::current().sleep(verifier.checkInterval))
                co_return;
            co_await confirmGeometry(verifier, *placement);
        }
    }
}

QCoro::Task<> confirmGeometry(RestoreVerifier verifier, WindowBounds placement)
{
    const QString failed = QStringLiteral("confirming the restored window geometry failed");
    std::optional<WindowBounds> actual;
    try {
        actual = co_await failAfterTimeLimit(verifier.readBounds(), verifier.timeLimit,
                                             QStringLiteral("reading the window bounds"));
    } catch (...) {
        // Bounds that cannot be read are not known to be right: they are set again.
        logWindowPlacementError(failed, std::current_exception());
    }
    if (actual && sameWithinTolerance(*actual, placement, verifier.tolerance))
        co_return;
    logWarning(QStringLiteral("window did not keep its restored geometry; re-applying"));
    try {
        co_await failAfterTimeLimit(verifier.setBounds(placement), verifier.timeLimit,
                                    QStringLiteral("setting the window bounds"));
    } catch (...) {
        logWindowPlacementError(failed, std::current_exception());
    }
}

bool sameWithinTolerance(const WindowBounds& actual, const WindowBounds& placement, double tolerance)
{
    // Written so that a NaN difference fails the comparison.
    const auto close = [tolerance](double a, double b) { return std::abs(a - b) <= tolerance; };
    return close(actual.x, placement.x) && close(actual.y, placement.y) && close(actual.width, placement.width)
        && close(actual.height, placement.height);
}

QCoro::Task<bool> persistWindowPlacement(std::shared_ptr<SettingsStore> store, std::optional<WindowBounds> bounds,
                                         bool maximized)
{
    const auto inFile = [&store, &bounds, maximized] {
        const AppSettings& written = store->lastWritten();
        return written.windowMaximized == maximized && (!bounds || written.windowBounds == bounds);
    };
    const AppSettings& current = store->current();
    if (current.windowBounds == bounds && current.windowMaximized == maximized) {
        // Already the store's, though its write may still wait behind others: the flush
        // at close ends only once that write has ended too.
        co_await store->whenSavesEnded();
        co_return inFile();
    }
    AppSettings changed = current;
    if (bounds)
        changed.windowBounds = bounds;
    changed.windowMaximized = maximized;
    // Only the placement: the other fields are the settings holder's, and a change of
    // theirs still being saved is not this save's to write.
    co_await store->saveSettings(changed, SettingsStore::Fields::windowPlacement);
    co_return inFile();
}

QCoro::Task<QList<DisplayArea>> queryDisplays()
{
    const MethodChannel screen = screenChannel();
    const QVariant all = co_await screen.invoke(QStringLiteral("getAllDisplays"));
    const QVariant primary = co_await screen.invoke(QStringLiteral("getPrimaryDisplay"));
    if (all.typeId() != QMetaType::QVariantList)
        throw TracedError(QStringLiteral("the screen query answered no list of displays"));
    const QVariant primaryId = primary.toMap().value(QStringLiteral("id"));
    if (!primaryId.isValid() || primaryId.isNull())
        throw TracedError(QStringLiteral("the screen query has no primary display"));
    QList<DisplayArea> displays;
    for (const QVariant& display : all.toList())
        displays.append(displayAreaOf(display.toMap(), primaryId));
    co_return displays;
}

QCoro::Task<> applyWindowBounds(WindowBounds bounds)
{
    co_await windowChannel().invoke(QStringLiteral("setBounds"), boundsArguments(bounds));
}

QCoro::Task<WindowBounds> readWindowBounds()
{
    const QVariantMap answer = (co_await windowChannel().invoke(QStringLiteral("getBounds"))).toMap();
    co_return WindowBounds{numberIn(answer, "x", nan()), numberIn(answer, "y", nan()), numberIn(answer, "width", nan()),
                           numberIn(answer, "height", nan())};
}

QCoro::Task<> initializeWindowControl()
{
    co_await windowChannel().invoke(QStringLiteral("ensureInitialized"));
}

QCoro::Task<bool> isWindowMaximized()
{
    co_return (co_await windowChannel().invoke(QStringLiteral("isMaximized"))).toBool();
}

QCoro::Task<> maximizeWindow()
{
    co_await windowChannel().invoke(QStringLiteral("maximize"));
}

QCoro::Task<bool> isWindowVisible()
{
    co_return (co_await windowChannel().invoke(QStringLiteral("isVisible"))).toBool();
}

QCoro::Task<> showWindow()
{
    co_await windowChannel().invoke(QStringLiteral("show"));
}

QCoro::Task<> closeWindow()
{
    co_await windowChannel().invoke(QStringLiteral("close"));
}

QCoro::Task<> setWindowClosePrevention(bool enabled)
{
    co_await windowChannel().invoke(QStringLiteral("setPreventClose"), closePreventionArguments(enabled));
}

void logWindowPlacementError(const QString& message, std::exception_ptr error)
{
    // Errors made here keep the stack where they arose; for the others, the stack
    // that caught them is the best there is.
    QString trace = stackTraceOf(error);
    if (trace.isEmpty())
        trace = captureStackTrace(1);
    logError(message, std::move(error), trace);
}

} // namespace kestrovin
