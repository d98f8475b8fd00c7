#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace kestrovin {

// The client key of the crash-report service: scheme://publickey@host[:port][/path]/projectid.
struct CrashReportDsn {
    QString publicKey;
    QString projectId;
    QUrl envelopeUrl; // scheme://host[:port][/path]/api/<projectid>/envelope/

    // None for anything not of that form.
    static std::optional<CrashReportDsn> parse(const QString& dsn);
    // The value of the "X-Sentry-Auth" header.
    QByteArray authHeader() const;
};

} // namespace kestrovin
