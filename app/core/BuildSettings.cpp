#include "app/core/BuildSettings.h"

namespace kestrovin::build {

QString steamWebApiBase() { return QStringLiteral(KESTROVIN_STEAM_WEB_API_BASE); }
QString steamCommunityBase() { return QStringLiteral(KESTROVIN_STEAM_COMMUNITY_BASE); }
QString steamCdnBase() { return QStringLiteral(KESTROVIN_STEAM_CDN_BASE); }
QString steamStoreAssetsBase() { return QStringLiteral(KESTROVIN_STEAM_STORE_ASSETS_BASE); }
QString contentBase() { return QStringLiteral(KESTROVIN_CONTENT_BASE); }
QString crashReportDsn() { return QStringLiteral(KESTROVIN_CRASH_REPORT_DSN); }

} // namespace kestrovin::build
