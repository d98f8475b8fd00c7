#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrovin {

// The one app log: logger "quillmere", four levels. Error and stack trace travel
// beside the message as attributes; they are never joined into its text.
inline constexpr auto appLoggerName = "quillmere";

enum class LogLevel : int {
    debug = 700,
    info = 800,
    warning = 900,
    error = 1000,
};

struct LogRecord {
    QString loggerName;
    LogLevel level = LogLevel::info;
    QString message;
    QDateTime time;
    std::exception_ptr error;
    QString stackTrace;
};

void logDebug(const QString& message);
void logInfo(const QString& message);
void logWarning(const QString& message, std::exception_ptr error = nullptr, const QString& stackTrace = {});
// Writes the line, then hands it to reportError.
void logError(const QString& message, std::exception_ptr error = nullptr, const QString& stackTrace = {});

// Where log lines go. The default sink writes to stderr; any thread may log.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogRecord& record) = 0;
};

// Adds a sink for the life of the returned handle (tests capture lines this way).
class LogSinkRegistration {
public:
    explicit LogSinkRegistration(std::shared_ptr<LogSink> sink);
    ~LogSinkRegistration();
    LogSinkRegistration(const LogSinkRegistration&) = delete;
    LogSinkRegistration& operator=(const LogSinkRegistration&) = delete;

private:
    std::shared_ptr<LogSink> m_sink;
};

// The text of an error object for a log line or a report: its message when it is a
// std::exception, else a generic label. Empty for no error.
QString describeError(const std::exception_ptr& error);

// Keeps every line, for tests.
class CapturingLogSink : public LogSink {
public:
    void write(const LogRecord& record) override;
    std::vector<LogRecord> records() const;
    QStringList messages() const;
    QStringList messages(LogLevel level) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<LogRecord> m_records;
};

} // namespace kestrovin
