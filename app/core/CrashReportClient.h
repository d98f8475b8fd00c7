#pragma once

#include "app/core/CrashEvent.h"
#include "app/core/CrashReportDsn.h"
#include "app/core/CrashReportOptions.h"
#include "app/core/CrashReportTransport.h"

#include <QCoro/QCoroTask>
#include <QMutex>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace kestrovin {

class LogSinkRegistration;

// Our client of the hosted crash-report service. It is started at most once per run,
// runs until closed, and sends each captured event as an envelope in the background.
// Capturing is allowed from any thread; sending happens on the client's thread.
class CrashReportClient : public QObject {
    Q_OBJECT
public:
    using Configure = std::function<void(CrashReportOptions&)>;
    using AppRunner = std::function<QCoro::Task<>()>;

    ~CrashReportClient() override;

    // Fills the options through configure, starts the client and awaits appRunner; it
    // completes when appRunner has. Throws std::invalid_argument for a malformed client
    // key. With an empty key the client never runs. The transport defaults to HTTPS.
    static QCoro::Task<> start(Configure configure, AppRunner appRunner,
                               std::shared_ptr<CrashReportTransport> transport = {});
    // True between start and close.
    static bool isRunning();
    // The running client's current scope: sets or clears the reported user.
    static void setUser(const std::optional<QString>& id);
    // Hands an exception event to the running client; returns at once. False when no
    // client runs.
    static bool captureException(const QString& type, const QString& value, const QString& stackTrace);
    // Closes the running client: nothing is captured any more, and events under way get
    // a short time to leave.
    static QCoro::Task<> close();

private:
    CrashReportClient(CrashReportOptions options, CrashReportDsn dsn, std::shared_ptr<CrashReportTransport> transport);
    CrashEvent makeEvent(const QString& type, const QString& value, const QString& stackTrace);
    void sendEvent(CrashEvent event);
    void addBreadcrumb(CrashEvent::Breadcrumb breadcrumb);

    class BreadcrumbSink;

    const CrashReportOptions m_options;
    const CrashReportDsn m_dsn;
    std::shared_ptr<CrashReportTransport> m_transport;
    std::unique_ptr<LogSinkRegistration> m_breadcrumbLog;
    QMutex m_scopeMutex; // the scope is read by capturing threads
    std::optional<QString> m_userId;
    QList<CrashEvent::Breadcrumb> m_breadcrumbs;
};

} // namespace kestrovin
