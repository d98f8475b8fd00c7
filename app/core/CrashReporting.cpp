/*
 * Connects the app's logging and startup to the crash-report client and scrubs events before they
 * leave. reportError passes three gates in order: a running client, the throttle, then capture,
 * naming the exception by the error's demangled dynamic type. configureCrashReporting installs
 * scrubCrashEvent as beforeSend, so it runs on each event on the client's thread just before the
 * envelope is built. It passes every text field and JSON value through scrubCrashText.
 */
#include "app/core/CrashReporting.h"

#include "app/core/AppLog.h"
#include "app/core/CrashReportClient.h"
#include "app/core/ErrorReportThrottle.h"
#include "app/core/TracedError.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <chrono>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace kestrovin {

namespace {

qint64 nowMicros()
{
    using namespace std::chrono;
    // Wall-clock microseconds, the unit ErrorReportThrottle keeps its window in.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QString demangle(const char* name)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free below; on failure it
    // returns null with a nonzero status, and the mangled name is kept.
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString out = QString::fromLatin1(status == 0 && demangled ? demangled : name);
    std::free(demangled);
    return out;
}

QString errorTypeName(const std::exception_ptr& error)
{
    try {
        // Rethrowing is the way to reach the held object: std::exception types are named by their
        // dynamic type, anything else becomes unknown. The only caller passes a non-null error.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return demangle(typeid(e).name());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

QJsonValue scrubJson(const QJsonValue& value)
{
    if (value.isString())
        return scrubCrashText(value.toString());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& element : value.toArray())
            out.append(scrubJson(element));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(scrubCrashText(it.key()), scrubJson(it.value()));
        return out;
    }
    return value;
}

QJsonObject scrubObject(const QJsonObject& object)
{
    return scrubJson(object).toObject();
}

} // namespace

void reportError(const QString& message, std::exception_ptr error, const QString& stackTrace)
{
    // Checking for a running client before the throttle keeps messages logged while no client runs
    // from using up their window.
    if (!CrashReportClient::isRunning())
        return;
    // The throttle key is the message text even when an error is given.
    if (!ErrorReportThrottle::instance().acceptReport(message, nowMicros()))
        return;
    // An explicit trace wins; otherwise stackTraceOf supplies one from the error.
    const QString trace = stackTrace.isEmpty() ? stackTraceOf(error) : stackTrace;
    if (error)
        CrashReportClient::captureException(errorTypeName(error), describeError(error), trace);
    else
        CrashReportClient::captureException(QStringLiteral("Error"), message, trace);
}

void configureCrashReporting(CrashReportOptions& options, const QString& dsn)
{
    options.dsn = dsn;
    options.environment = QStringLiteral("production");
    options.sendDefaultPii = false;
    options.beforeSend = scrubCrashEvent;
}

QCoro::Task<> runAppWithCrashUser(QString installationId, std::function<QCoro::Task<>()> startApp)
{
    if (CrashReportClient::isRunning())
        CrashReportClient::setUser(installationId.isEmpty() ? std::nullopt : std::optional<QString>(installationId));
    co_await startApp();
}

QString scrubCrashText(const QString& text)
{
    // Keeps the users-folder prefix and replaces the next path segment: /home/someone/app.log
    // becomes /home/<user>/app.log, and C:\Users\someone\x becomes C:\Users\<user>\x.
    static const QRegularExpression homeFolder(QStringLiteral(R"(([A-Za-z]:\\Users\\|/Users/|/home/)([^\\/\s]+))"));
    static const QRegularExpression steamId(QStringLiteral(R"(7656119\d{10})"));
    // The key= prefix is kept and only the 32 hex digits become <redacted>.
    static const QRegularExpression hexKey(QStringLiteral(R"((key=)[0-9A-Fa-f]{32})"));
    QString out = text;
    out.replace(homeFolder, QStringLiteral("\\1<user>"));
    out.replace(steamId, QStringLiteral("<steamid>"));
    out.replace(hexKey, QStringLiteral("\\1<redacted>"));
    return out;
}

CrashEvent scrubCrashEvent(CrashEvent event)
{
    // Cleared rather than scrubbed, so toJson leaves server_name out entirely.
    event.serverName.clear();
    event.message = scrubCrashText(event.message);
    for (CrashEvent::Breadcrumb& crumb : event.breadcrumbs) {
        crumb.category = scrubCrashText(crumb.category);
        crumb.message = scrubCrashText(crumb.message);
        crumb.data = scrubObject(crumb.data);
    }
    for (CrashEvent::Exception& exception : event.exceptions) {
        exception.type = scrubCrashText(exception.type);
        exception.value = scrubCrashText(exception.value);
        if (!exception.stacktrace)
            continue;
        for (CrashEvent::Frame& frame : *exception.stacktrace) {
            frame.function = scrubCrashText(frame.function);
            frame.absPath = scrubCrashText(frame.absPath);
            // instructionAddr is left as it is.
            frame.filename = scrubCrashText(frame.filename);
        }
    }
    event.tags = scrubObject(event.tags);
    event.extra = scrubObject(event.extra);
    event.contexts = scrubObject(event.contexts);
    event.requestUrl = scrubCrashText(event.requestUrl);
    return event;
}

QCoro::Task<> stopCrashReporting()
{
    co_await CrashReportClient::close();
}

} // namespace kestrovin
