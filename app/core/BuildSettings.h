#pragma once

#include <QString>

// The addresses and keys fixed when the app is built (CMake cache variables).
namespace kestrovin::build {

QString steamWebApiBase();
QString steamCommunityBase();
QString steamCdnBase();
QString steamStoreAssetsBase();
QString contentBase();
QString crashReportDsn();

} // namespace kestrovin::build
