/*
 * Runs the single crash-report client of the process and turns captured exceptions into envelopes.
 * start parses the options' client key, creates the client and publishes it in g_running before
 * registering the breadcrumb sink. captureException builds the event on the calling thread and
 * queues sendEvent onto the client's thread. close unpublishes the client, runs the sends already
 * queued, flushes the transport and deletes the client later. The sink, setUser and
 * captureException all take the global lock first and the client's m_scopeMutex second.
 */
#include "app/core/CrashReportClient.h"

#include "app/core/AppLog.h"
#include "app/core/NetworkCrashReportTransport.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPointer>
#include <QSysInfo>
#include <QUuid>

#include <stdexcept>

namespace kestrovin {

namespace {

// Milliseconds that close gives the transport to finish sends under way.
constexpr int closeFlushTimeoutMs = 2000;
// Sent as the sdk name and version in each envelope header, and joined as name/version into the
// User-Agent header.
const QByteArray clientName = "kestrovin-crash-reports";
const QByteArray clientVersion = "1.0";

// The one running client. Capturing threads read it under the lock, and close clears it
// before the client goes, so no thread reaches a client being deleted.
QMutex g_runningMutex;
CrashReportClient* g_running = nullptr;

QString newEventId()
{
    // Id128 gives the 32 hexadecimal digits with no braces or dashes, the form CrashEvent::eventId
    // keeps.
    return QUuid::createUuid().toString(QUuid::Id128);
}

QJsonObject defaultContexts()
{
    // Taken fresh for each event from QSysInfo: the OS name, version and kernel, and the CPU
    // architecture.
    return QJsonObject{
        {QStringLiteral("os"), QJsonObject{{QStringLiteral("name"), QSysInfo::productType()},
                                           {QStringLiteral("version"), QSysInfo::productVersion()},
                                           {QStringLiteral("kernel_version"), QSysInfo::kernelVersion()}}},
        {QStringLiteral("device"), QJsonObject{{QStringLiteral("arch"), QSysInfo::currentCpuArchitecture()}}},
    };
}

} // namespace

// Keeps the app's info and warning lines as breadcrumbs of the next event. Error lines
// become events of their own and are not repeated here.
class CrashReportClient::BreadcrumbSink : public LogSink {
public:
    explicit BreadcrumbSink(CrashReportClient* client)
        : m_client(client)
    {
    }

    void write(const LogRecord& record) override
    {
        // Any level other than info and warning is ignored here.
        if (record.level != LogLevel::info && record.level != LogLevel::warning)
            return;
        QMutexLocker lock(&g_runningMutex);
        // Once close has taken the client out of g_running, records are dropped here; holding the
        // lock also keeps close from finishing that swap while a breadcrumb is being added.
        if (g_running != m_client)
            return;
        m_client->addBreadcrumb({record.time, QStringLiteral("log"),
                                 record.level == LogLevel::info ? QStringLiteral("info") : QStringLiteral("warning"),
                                 record.message, {}});
    }

private:
    CrashReportClient* m_client;
};

CrashReportClient::CrashReportClient(CrashReportOptions options, CrashReportDsn dsn,
                                     std::shared_ptr<CrashReportTransport> transport)
    : m_options(std::move(options))
    , m_dsn(std::move(dsn))
    , m_transport(std::move(transport))
{
}

CrashReportClient::~CrashReportClient() = default;

QCoro::Task<> CrashReportClient::start(Configure configure, AppRunner appRunner,
                                       std::shared_ptr<CrashReportTransport> transport)
{
    CrashReportOptions options;
    configure(options);
    // With an empty key no client is created and no sink registered, yet appRunner still runs
    // below.
    if (!options.dsn.isEmpty()) {
        const auto dsn = CrashReportDsn::parse(options.dsn);
        // A non-empty key that parse rejects throws before anything is created, so appRunner never
        // runs.
        if (!dsn)
            throw std::invalid_argument("the crash-report client key is not a valid DSN");
        if (!transport)
            transport = std::make_shared<NetworkCrashReportTransport>();
        // Created on the thread running start, so its queued sends run on that thread.
        auto* client = new CrashReportClient(std::move(options), *dsn, std::move(transport));
        {
            QMutexLocker lock(&g_runningMutex);
            // A second start while one runs deletes the new client and throws; the running client
            // is untouched.
            if (g_running) {
                delete client;
                throw std::logic_error("the crash-report client is already running");
            }
            g_running = client;
        }
        // Registered only after g_running points at this client, so the sink's check passes from
        // its first record.
        client->m_breadcrumbLog = std::make_unique<LogSinkRegistration>(std::make_shared<BreadcrumbSink>(client));
    }
    // start does not close the client when appRunner completes; close has to be awaited
    // separately.
    co_await appRunner();
}

bool CrashReportClient::isRunning()
{
    QMutexLocker lock(&g_runningMutex);
    return g_running != nullptr;
}

void CrashReportClient::setUser(const std::optional<QString>& id)
{
    QMutexLocker lock(&g_runningMutex);
    if (!g_running)
        return;
    // Global lock, then scope lock, the same order as the other paths, so setUser cannot deadlock
    // against a capture.
    QMutexLocker scope(&g_running->m_scopeMutex);
    g_running->m_userId = id;
}

bool CrashReportClient::captureException(const QString& type, const QString& value, const QString& stackTrace)
{
    QMutexLocker lock(&g_runningMutex);
    CrashReportClient* client = g_running;
    if (!client)
        return false;
    // The event is built while the global lock is held, so close cannot swap the client out and
    // delete it between the check and makeEvent.
    CrashEvent event = client->makeEvent(type, value, stackTrace);
    // Sending happens on the client's thread; a call queued for a client that is gone
    // by then is dropped by Qt.
    QMetaObject::invokeMethod(
        client, [client, event = std::move(event)]() mutable { client->sendEvent(std::move(event)); },
        Qt::QueuedConnection);
    // True only means the event was queued, not that it was sent.
    return true;
}

QCoro::Task<> CrashReportClient::close()
{
    CrashReportClient* client = nullptr;
    {
        QMutexLocker lock(&g_runningMutex);
        // Swapping under the lock hands the client to exactly one close; any concurrent close sees
        // null and returns.
        std::swap(client, g_running);
    }
    if (!client)
        co_return;
    // Unregistering the sink first stops new breadcrumbs reaching a client that no longer runs.
    client->m_breadcrumbLog.reset();
    // Events captured before the close still go: run their queued sends now.
    QCoreApplication::sendPostedEvents(client, QEvent::MetaCall);
    // The guard turns null if the client is destroyed while the flush is awaited, so deleteLater
    // is called only on a live object; the transport is held through its own shared_ptr copy for
    // the same reason.
    QPointer<CrashReportClient> guard(client);
    const std::shared_ptr<CrashReportTransport> transport = client->m_transport;
    co_await transport->flush(closeFlushTimeoutMs);
    if (guard)
        guard->deleteLater();
}

CrashEvent CrashReportClient::makeEvent(const QString& type, const QString& value, const QString& stackTrace)
{
    CrashEvent event;
    event.eventId = newEventId();
    event.timestamp = QDateTime::currentDateTimeUtc();
    event.logger = QString::fromLatin1(appLoggerName);
    event.environment = m_options.environment;
    event.release = m_options.release;
    event.serverName = QSysInfo::machineHostName();
    event.contexts = defaultContexts();
    // An empty stackTrace leaves stacktrace unset, so toJson writes no stacktrace member rather
    // than an empty one.
    CrashEvent::Exception exception{type, value, std::nullopt};
    if (!stackTrace.isEmpty())
        exception.stacktrace = framesFromStackTrace(stackTrace);
    event.exceptions.append(exception);
    // The user and breadcrumbs are copied under the scope lock, giving one consistent snapshot
    // even while other threads add breadcrumbs or change the user.
    QMutexLocker scope(&m_scopeMutex);
    event.userId = m_userId;
    // The address placeholder is set only with both a user id and sendDefaultPii, and toJson
    // writes it only inside the user object.
    if (m_userId && m_options.sendDefaultPii)
        event.userIpAddress = QStringLiteral("{{auto}}");
    event.breadcrumbs = m_breadcrumbs;
    return event;
}

void CrashReportClient::addBreadcrumb(CrashEvent::Breadcrumb breadcrumb)
{
    QMutexLocker scope(&m_scopeMutex);
    m_breadcrumbs.append(std::move(breadcrumb));
    // Drops the oldest entries first: with maxBreadcrumbs 100, the 101st append removes the first
    // one. A limit of 0 or below keeps none.
    while (m_breadcrumbs.size() > std::max(0, m_options.maxBreadcrumbs))
        m_breadcrumbs.removeFirst();
}

void CrashReportClient::sendEvent(CrashEvent event)
{
    // beforeSend may replace the whole event, and the header below takes event_id from the
    // returned event, so header and payload agree.
    if (m_options.beforeSend)
        event = m_options.beforeSend(std::move(event));
    const QByteArray payload = event.toJson().toCompactJson();
    const QByteArray header = OrderedJson::object()
                                  .insert(QStringLiteral("event_id"), event.eventId)
                                  .insert(QStringLiteral("sent_at"),
                                          QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))
                                  .insert(QStringLiteral("dsn"), m_options.dsn)
                                  .insert(QStringLiteral("sdk"), OrderedJson::object()
                                                                     .insert(QStringLiteral("name"), clientName.constData())
                                                                     .insert(QStringLiteral("version"), clientVersion.constData()))
                                  .toCompactJson();
    // length is the payload's size in bytes, so it stays right for non-ASCII text.
    const QByteArray item = OrderedJson::object()
                                .insert(QStringLiteral("type"), "event")
                                .insert(QStringLiteral("length"), qint64(payload.size()))
                                .insert(QStringLiteral("content_type"), "application/json")
                                .toCompactJson();
    // The envelope is three newline-terminated JSON lines: envelope header, item header, then the
    // event. For example, a 500-byte payload gives an item line with length 500, followed by those
    // 500 bytes and a newline.
    const QByteArray body = header + '\n' + item + '\n' + payload + '\n';
    // send returns without waiting, and nothing here learns whether delivery worked.
    m_transport->send(m_dsn.envelopeUrl,
                      {{"Content-Type", "application/x-sentry-envelope"},
                       {"X-Sentry-Auth", m_dsn.authHeader()},
                       {"User-Agent", clientName + '/' + clientVersion}},
                      body);
}

} // namespace kestrovin
