#pragma once

#include "app/core/CrashReportTransport.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>

class QNetworkReply;

namespace kestrovin {

// Posts envelopes with QNetworkAccessManager on the thread it lives on. Redirects are
// not followed, and a 429 answer stops sending for the time its Retry-After names.
class NetworkCrashReportTransport : public QObject, public CrashReportTransport {
    Q_OBJECT
public:
    explicit NetworkCrashReportTransport(QObject* parent = nullptr);
    ~NetworkCrashReportTransport() override;

    void send(const QUrl& url, const Headers& headers, const QByteArray& body) override;
    QCoro::Task<> flush(int timeoutMs) override;

signals:
    void drained();

private:
    void finished(QNetworkReply* reply);

    QNetworkAccessManager m_network;
    QSet<QNetworkReply*> m_pending;
    QDateTime m_blockedUntil;
};

} // namespace kestrovin
