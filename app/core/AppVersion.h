#pragma once

#include "engine/state/ValueProvider.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace kestrovin {

// The application's version and build number as the platform reports them; each is
// empty when unknown.
struct AppVersion {
    QString version;
    QString buildNumber;

    bool isKnown() const { return !version.isEmpty(); }
    // "AppVersion(<versionLabel>)".
    QString text() const;

    friend bool operator==(const AppVersion&, const AppVersion&) = default;
};

// "unknown" for an unknown version, else the version, followed by "+" and the build
// number when there is one.
QString versionLabel(const AppVersion& version);

// Asks the host's app-version channel. Never fails: a failure is logged and reported as
// an unknown version.
QCoro::Task<AppVersion> readAppVersion();

// The registered AppVersion, computed at its first read and kept for the run.
extern const ValueProvider<AppVersion> appVersionProvider;

} // namespace kestrovin
