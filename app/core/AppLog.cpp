/*
 * Routes every log call through one writer, which stamps a LogRecord and hands it to a stderr
 * console sink and to any sinks added by LogSinkRegistration. Those sinks share one process-wide
 * list behind a mutex. logError also forwards the message, error and trace to reportError after
 * writing them. CapturingLogSink keeps records under its own lock so tests can read them back.
 */
#include "app/core/AppLog.h"

#include "app/core/CrashReporting.h"

#include <QMutex>

#include <algorithm>
#include <cstdio>

namespace kestrovin {

namespace {

class StderrSink : public LogSink {
public:
    void write(const LogRecord& record) override
    {
        // A warning prints as "<ISO time with ms> quillmere [900] <message>", with the level shown
        // as its number.
        QString line = QStringLiteral("%1 %2 [%3] %4")
                           .arg(record.time.toString(Qt::ISODateWithMs), record.loggerName)
                           .arg(int(record.level))
                           .arg(record.message);
        if (record.error)
            line += QStringLiteral("\n  error: ") + describeError(record.error);
        if (!record.stackTrace.isEmpty())
            line += QStringLiteral("\n  stack: ") + record.stackTrace;
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    }
};

struct Sinks {
    QMutex mutex;
    std::vector<std::shared_ptr<LogSink>> extra;
    StderrSink console;
};

Sinks& sinks()
{
    // This is a function-local static, so the list and mutex exist before the first log or
    // registration from any thread.
    static Sinks instance;
    return instance;
}

void writeLine(LogLevel level, const QString& message, std::exception_ptr error, const QString& stackTrace)
{
    const LogRecord record{QString::fromLatin1(appLoggerName), level, message, QDateTime::currentDateTime(),
                           std::move(error), stackTrace};
    std::vector<std::shared_ptr<LogSink>> targets;
    {
        // The extra sinks are copied, and the console written, under the lock. The copied pointers
        // keep each sink alive while its write runs unlocked. So a sink may log, register or
        // unregister without deadlocking on this non-recursive mutex.
        QMutexLocker lock(&sinks().mutex);
        targets = sinks().extra;
        sinks().console.write(record);
    }
    for (const auto& sink : targets)
        sink->write(record);
}

} // namespace

void logDebug(const QString& message)
{
    writeLine(LogLevel::debug, message, nullptr, {});
}

void logInfo(const QString& message)
{
    writeLine(LogLevel::info, message, nullptr, {});
}

void logWarning(const QString& message, std::exception_ptr error, const QString& stackTrace)
{
    writeLine(LogLevel::warning, message, std::move(error), stackTrace);
}

void logError(const QString& message, std::exception_ptr error, const QString& stackTrace)
{
    // error is copied here, not moved, because reportError still needs it.
    writeLine(LogLevel::error, message, error, stackTrace);
    reportError(message, std::move(error), stackTrace);
}

QString describeError(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        // Rethrowing is the only way to inspect the object behind an exception_ptr.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

LogSinkRegistration::LogSinkRegistration(std::shared_ptr<LogSink> sink)
    : m_sink(std::move(sink))
{
    QMutexLocker lock(&sinks().mutex);
    sinks().extra.push_back(m_sink);
}

LogSinkRegistration::~LogSinkRegistration()
{
    QMutexLocker lock(&sinks().mutex);
    auto& extra = sinks().extra;
    extra.erase(std::remove(extra.begin(), extra.end(), m_sink), extra.end());
}

void CapturingLogSink::write(const LogRecord& record)
{
    std::lock_guard lock(m_mutex);
    m_records.push_back(record);
}

std::vector<LogRecord> CapturingLogSink::records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

QStringList CapturingLogSink::messages() const
{
    QStringList out;
    for (const auto& record : records())
        out << record.message;
    return out;
}

QStringList CapturingLogSink::messages(LogLevel level) const
{
    QStringList out;
    for (const auto& record : records()) {
        if (record.level == level)
            out << record.message;
    }
    return out;
}

void CapturingLogSink::clear()
{
    std::lock_guard lock(m_mutex);
    m_records.clear();
}

} // namespace kestrovin
