#pragma once

#include "app/startup/window/DisplayArea.h"
#include "app/startup/window/RestoreResult.h"
#include "app/startup/window/RestoreVerifier.h"
#include "app/core/WindowBounds.h"
#include "app/startup/window/WindowRestorer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace kestrovin {

class SettingsStore;

// The start-up step: puts the window back where it was left (fitted to the displays
// of now), saves its placement as it changes and once more when the user closes it,
// and checks shortly after the window is up that it kept the restored bounds.
// Fails only when the window control cannot be set up or close prevention turned on.
QCoro::Task<> setUpWindowPlacement(std::shared_ptr<SettingsStore> store);

// All four numbers finite, and a positive size.
bool isUsableBounds(const WindowBounds& bounds);

// Never throws: a failure is logged and the window stays where the platform put it.
QCoro::Task<RestoreResult> restoreWindowPlacement(WindowRestorer restorer, bool savedMaximized,
                                                  std::optional<WindowBounds> savedBounds);

// None when no display has a usable visible area.
std::optional<WindowBounds> fitToDisplays(const QList<DisplayArea>& displays,
                                          const std::optional<WindowBounds>& savedBounds);
WindowBounds clampIntoArea(const WindowBounds& bounds, const WindowBounds& area);
// At most 1280 x 720, centred on the primary display (else the first). `displays`
// must not be empty.
WindowBounds defaultPlacement(const QList<DisplayArea>& displays);

// Maximizes the window as needed while it is still hidden, shows it, then checks that a
// window not maximized kept its placement. Never throws.
QCoro::Task<> verifyRestoredWindow(RestoreVerifier verifier, bool maximized, std::optional<WindowBounds> placement);
QCoro::Task<> confirmGeometry(RestoreVerifier verifier, WindowBounds placement);
bool sameWithinTolerance(const WindowBounds& actual, const WindowBounds& placement, double tolerance = 4);

// Saves the placement through the store unless the store already holds it (then waits
// for the store's pending writes, which may hold it); a none `bounds` keeps the stored
// bounds. True when the settings file holds the placement by the end (not so while the
// store keeps the settings in memory only); throws the save's error when it failed.
QCoro::Task<bool> persistWindowPlacement(std::shared_ptr<SettingsStore> store, std::optional<WindowBounds> bounds,
                                         bool maximized);

// The platform's window control and screen query, over their channels. Each throws
// PlatformException when the platform answers an error.
QCoro::Task<QList<DisplayArea>> queryDisplays();
QCoro::Task<> applyWindowBounds(WindowBounds bounds);
QCoro::Task<WindowBounds> readWindowBounds();
QCoro::Task<> initializeWindowControl();
QCoro::Task<bool> isWindowMaximized();
QCoro::Task<> maximizeWindow();
QCoro::Task<bool> isWindowVisible();
QCoro::Task<> showWindow();
QCoro::Task<> closeWindow();
QCoro::Task<> setWindowClosePrevention(bool enabled);

// Logs a failure of window placement at error level, with the error and a stack trace.
void logWindowPlacementError(const QString& message, std::exception_ptr error);

} // namespace kestrovin
