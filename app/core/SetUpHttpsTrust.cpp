/*
 * Loads the CA bundle shipped beside the executable and installs HTTPS trust from it, preferring
 * the bundle plus platform roots, then the bundle alone. It falls back to the platform store alone
 * when the file cannot be read or both installs are refused. Every outcome is logged and returned
 * as a CaTrustMode.
 */
#include "app/core/SetUpHttpsTrust.h"

#include "app/core/AppLog.h"
#include "app/core/TracedError.h"
#include "engine/http/HttpsTrust.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace kestrovin {

QString caBundlePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/ca/cacert.pem"));
}

QCoro::Task<CaTrustMode> setUpHttpsTrust()
{
    return setUpHttpsTrustFrom(caBundlePath());
}

QCoro::Task<CaTrustMode> setUpHttpsTrustFrom(QString bundlePath)
{
    QByteArray bundle;
    // An open failure and an error left after readAll are treated alike: either throws with the
    // path and the system's reason.
    try {
        QFile file(bundlePath);
        if (!file.open(QIODevice::ReadOnly))
            throw TracedError(QStringLiteral("cannot read %1: %2").arg(bundlePath, file.errorString()));
        bundle = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw TracedError(QStringLiteral("cannot read %1: %2").arg(bundlePath, file.errorString()));
    } catch (const std::exception&) {
        const std::exception_ptr error = std::current_exception();
        logError(QStringLiteral("[net] CA bundle assets/ca/cacert.pem unavailable → platform trust store only"), error,
                 stackTraceOf(error));
        co_return CaTrustMode::platformOnly;
    }

    // The combined trust is tried first, and a refusal only moves on to the bundle-only attempt.
    // For example, a bundle refused with platform roots but accepted alone yields bundleOnly.
    for (const bool withPlatformRoots : {true, false}) {
        try {
            HttpsTrust::install(HttpsTrust::fromPem(bundle, withPlatformRoots));
        } catch (const std::exception& refused) {
            logWarning(QStringLiteral("[net] CA bundle with platform roots=%1 refused (%2)")
                           .arg(withPlatformRoots ? QStringLiteral("true") : QStringLiteral("false"),
                                QString::fromUtf8(refused.what())));
            continue;
        }
        const CaTrustMode mode = withPlatformRoots ? CaTrustMode::bundleAndPlatform : CaTrustMode::bundleOnly;
        logInfo(QStringLiteral("[net] HTTPS trust: ") + enumValueName(mode));
        co_return mode;
    }
    logError(QStringLiteral("[net] CA bundle unusable → platform trust store only"));
    co_return CaTrustMode::platformOnly;
}

} // namespace kestrovin
