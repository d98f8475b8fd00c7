/*
 * Builds the run's AppConfig from the process environment and build settings, and exposes the
 * registered instance through appConfigProvider.
 */
#include "app/core/AppConfig.h"

#include "app/core/AppLog.h"
#include "app/core/BuildSettings.h"
#include "app/core/ProcessEnvironment.h"
#include "app/core/ServiceLocator.h"

namespace kestrovin {

AppConfig loadAppConfig()
{
    const auto apiKey = ProcessEnvironment::value(QStringLiteral("STEAM_WEB_API_KEY"));
    if (apiKey && !apiKey->isEmpty()) {
        // The key itself is never used or logged: player data always goes through the proxy.
        logError(QStringLiteral("[config] a Steam Web API key was compiled into a RELEASE build — ignoring it and "
                                "using the proxy. Start Kestrovin without STEAM_WEB_API_KEY."));
    }
    AppConfig config;
    // A missing STEAM_ID gives an empty override.
    config.steamIdOverride = ProcessEnvironment::value(QStringLiteral("STEAM_ID")).value_or(QString());
    const auto dsn = ProcessEnvironment::value(QStringLiteral("CRASH_REPORT_DSN"));
    // An empty CRASH_REPORT_DSN counts as unset, so the built-in DSN is used: the environment can
    // replace the DSN but not blank it.
    config.crashReportDsn = dsn && !dsn->isEmpty() ? *dsn : build::crashReportDsn();
    config.contentBaseUrl = build::contentBase();
    return config;
}

// Reads the AppConfig registered with the service locator rather than calling loadAppConfig.
const ValueProvider<AppConfig> appConfigProvider([](Ref) { return *serviceLocator().get<AppConfig>(); });

} // namespace kestrovin
