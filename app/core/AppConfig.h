#pragma once

#include "engine/state/ValueProvider.h"

#include <QString>

namespace kestrovin {

// Configuration read from the environment at start.
struct AppConfig {
    QString steamIdOverride;
    QString crashReportDsn;
    QString contentBaseUrl;

    friend bool operator==(const AppConfig&, const AppConfig&) = default;
};

// Reads STEAM_ID, CRASH_REPORT_DSN and STEAM_WEB_API_KEY (which is only warned about).
AppConfig loadAppConfig();

// The registered AppConfig, computed at its first read and kept for the run.
extern const ValueProvider<AppConfig> appConfigProvider;

} // namespace kestrovin
