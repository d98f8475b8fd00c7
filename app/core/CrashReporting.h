#pragma once

#include "app/core/CrashEvent.h"
#include "app/core/CrashReportOptions.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace kestrovin {

// Reports an error-level line while the crash-report client runs, at most once per
// message text in 300 s. The reported exception is the error when one is given, else
// the message text; the message text is not sent otherwise. Never blocks.
void reportError(const QString& message, std::exception_ptr error = nullptr, const QString& stackTrace = {});

// The options the app reports with: production, no personal data, every event scrubbed.
void configureCrashReporting(CrashReportOptions& options, const QString& dsn);

// Run by the crash-report client at the end of its start: reports for the installation
// (no user for an empty id), then runs the app.
QCoro::Task<> runAppWithCrashUser(QString installationId, std::function<QCoro::Task<>()> startApp);

// Takes personal data out of every text of an event before it leaves the process: home
// folder names, SteamID64s and 32-digit hexadecimal keys in queries; clears the server
// name. Never drops an event.
CrashEvent scrubCrashEvent(CrashEvent event);
// The three replacements on one text.
QString scrubCrashText(const QString& text);

// Closes the running crash-report client, if any; nothing is reported afterwards.
QCoro::Task<> stopCrashReporting();

} // namespace kestrovin
