/*
 * Splits a client key into the public key, the numeric project id and the envelope endpoint built
 * from them, and formats the auth header from the key.
 */
#include "app/core/CrashReportDsn.h"

#include <QRegularExpression>

namespace kestrovin {

std::optional<CrashReportDsn> CrashReportDsn::parse(const QString& dsn)
{
    // StrictMode rejects malformed input instead of repairing it; only http and https keys with
    // both a user name and a host pass.
    const QUrl url(dsn, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        || url.userName().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString projectId = path.mid(slash + 1);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // A key with no path gives slash -1 and is rejected, as is a last segment that is not all
    // digits.
    if (slash < 0 || !digits.match(projectId).hasMatch())
        return std::nullopt;

    QUrl envelope;
    envelope.setScheme(url.scheme());
    envelope.setHost(url.host());
    // port() is -1 when the key names none, and setPort(-1) then leaves the port out.
    envelope.setPort(url.port());
    envelope.setPath(path.left(slash) + QStringLiteral("/api/") + projectId + QStringLiteral("/envelope/"));
    return CrashReportDsn{url.userName(), projectId, envelope};
}

QByteArray CrashReportDsn::authHeader() const
{
    return "Sentry sentry_version=7, sentry_client=kestrovin-crash-reports/1.0, sentry_key=" + publicKey.toUtf8();
}

} // namespace kestrovin
