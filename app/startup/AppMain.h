#pragma once

#include "app/core/AppSettings.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace kestrovin {

class SettingsStore;
struct StartUpSteps;

// The app library's start-up, from nothing to the running root app; every step is
// awaited before the next. (Named appMain: the C library's main is the host program's.)
// A failing step ends start-up there and leaves this task with its error.
QCoro::Task<> appMain();
QCoro::Task<> appMain(StartUpSteps steps);

// Runs appMain on the event loop for the library's entry. An error that ends start-up
// is logged (the log writes to stderr) and shown in the view instead of the app.
void launchAppMain();

// Runs startApp inside the crash-report client when reporting is wanted, else directly.
QCoro::Task<> startWithCrashReporting(std::function<QCoro::Task<>()> startApp, bool crashReportsEnabled, QString dsn,
                                      QString installationId);
// True only for reports enabled and a client key that is not empty.
bool crashReportingWanted(bool crashReportsEnabled, const QString& dsn);

// The second half of start-up: HTTPS trust, services, settings, window, root app.
QCoro::Task<> startApp();
QCoro::Task<> startApp(StartUpSteps steps);

// Fills the process-wide service registry.
QCoro::Task<> configureDependencies();
// Hands the root view, in the root app-state scope, to the engine view; returns at once.
void runRootApp();

// Start-up's own settings and id, before the registry exists; neither store is kept.
QCoro::Task<AppSettings> loadStartUpSettings();
QCoro::Task<QString> getStartUpInstallationId();
// The registered SettingsStore, loaded.
QCoro::Task<std::shared_ptr<SettingsStore>> loadRegisteredSettings();

// What the engine view shows until the root app takes over.
QWidget* createPlaceholderView();

// Registers the asset fonts and has a worker resolve the type scale's fonts while
// start-up waits, so building the root finds them ready.
void startPreparingFonts();
// The same once the placeholder has painted: the worker holds the font database while
// it asks for fallback families, and the placeholder's first text would wait for it.
// When the placeholder's window is hidden (it shows once start-up has placed it), on
// the next turn of the event loop.
void prepareFontsAfterFirstPaint(QWidget* placeholder);

} // namespace kestrovin
