/*
 * Supplies build-time service addresses. In test builds, "@name" placeholders are bound to ports
 * read from the environment; otherwise addresses pass through unchanged.
 */
#include "app/core/BuildSettings.h"

#ifdef KESTROVIN_BUILD_SETTINGS_PORTS_FROM_ENVIRONMENT
#include <QHash>
#include <QStringList>
#endif

namespace kestrovin::build {

namespace {

#ifdef KESTROVIN_BUILD_SETTINGS_PORTS_FROM_ENVIRONMENT
// "@name" in an address stands for the port of that service, given at run time as
// KESTROVIN_E2E_PORTS="web_api=…,community=…,cdn=…,store_assets=…,content=…". A service
// without a valid port keeps port 9, where nothing answers.
QString withPorts(const QString& address)
{
    // Built once on first use, so changing KESTROVIN_E2E_PORTS later in the run has no effect. A
    // repeated name keeps its last valid port.
    static const QHash<QString, QString> ports = [] {
        QHash<QString, QString> named;
        const QString given = qEnvironmentVariable("KESTROVIN_E2E_PORTS");
        for (const QString& entry : given.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList pair = entry.split(QLatin1Char('='));
            bool ok = false;
            // An entry without exactly one '=', or whose port is not a number in 1..65535, is
            // dropped. "cdn=8081" stores cdn as "8081".
            const uint port = pair.size() == 2 ? pair[1].trimmed().toUInt(&ok) : 0;
            if (ok && port > 0 && port < 65536)
                named.insert(pair[0].trimmed(), QString::number(port));
        }
        return named;
    }();
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at < 0)
        return address;
    // Everything after the first '@' is the service name. With cdn=8081, "host:@cdn" becomes
    // "host:8081", and an unknown name gives "host:9".
    return address.left(at) + ports.value(address.mid(at + 1), QStringLiteral("9"));
}
#else
QString withPorts(const QString& address)
{
    return address;
}
#endif

} // namespace

QString steamWebApiBase() { return withPorts(QStringLiteral(KESTROVIN_STEAM_WEB_API_BASE)); }
QString steamCommunityBase() { return withPorts(QStringLiteral(KESTROVIN_STEAM_COMMUNITY_BASE)); }
QString steamCdnBase() { return withPorts(QStringLiteral(KESTROVIN_STEAM_CDN_BASE)); }
QString steamStoreAssetsBase() { return withPorts(QStringLiteral(KESTROVIN_STEAM_STORE_ASSETS_BASE)); }
QString contentBase() { return withPorts(QStringLiteral(KESTROVIN_CONTENT_BASE)); }
// The DSN does not go through withPorts.
QString crashReportDsn() { return QStringLiteral(KESTROVIN_CRASH_REPORT_DSN); }

} // namespace kestrovin::build
