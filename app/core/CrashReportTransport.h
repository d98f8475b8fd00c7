#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QUrl>

namespace kestrovin {

// How the crash-report client's envelopes leave the process. Sends are fire-and-forget
// and never block; flush waits for the ones under way, at most for the given time.
class CrashReportTransport {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    virtual ~CrashReportTransport() = default;
    virtual void send(const QUrl& url, const Headers& headers, const QByteArray& body) = 0;
    virtual QCoro::Task<> flush(int timeoutMs) = 0;
};

} // namespace kestrovin
