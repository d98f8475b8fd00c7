#include "app/startup/SetUpHttpsTrust.h"

#include "app/core/AppLog.h"
#include "app/core/TracedError.h"
#include "engine/async/BackgroundWorker.h"
#include "engine/http/HttpsTrust.h"
#include "engine/platform/RegularFileRead.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace kestrovin {

namespace {

QByteArray readBundle(const QString& path)
{
    RegularFileRead file = readRegularFile(path);
    if (!file.wasRead())
        throw TracedError(QStringLiteral("cannot read %1: %2").arg(path, file.reason));
    return std::move(file.bytes);
}

// The trust built on the first form the TLS library takes, with platform roots first,
// and why each earlier form was refused.
struct TrustAttempts {
    std::optional<HttpsTrust> trust;
    bool withPlatformRoots = false;
    QStringList refusals;
    // The app quit before a trust was built.
    bool stopped = false;
};

TrustAttempts buildTrust(const QByteArray& bundle, const HttpsTrust::StopCheck& stop)
{
    TrustAttempts attempts;
    for (const bool withPlatformRoots : {true, false}) {
        try {
            attempts.trust = HttpsTrust::fromPem(bundle, withPlatformRoots, stop);
            attempts.withPlatformRoots = withPlatformRoots;
            return attempts;
        } catch (const HttpsTrust::Stopped&) {
            attempts.stopped = true;
            return attempts;
        } catch (const std::exception& refused) {
            attempts.refusals << QString::fromUtf8(refused.what());
        }
    }
    return attempts;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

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
    // Reading and parsing a full CA bundle (and the platform's roots) takes a while, so
    // it happens off the UI thread; only the install happens here.
    QByteArray bundle;
    try {
        auto reading = runInBackgroundWorker([bundlePath] { return readBundle(bundlePath); });
        bundle = co_await std::move(reading);
    } catch (const std::exception&) {
        const std::exception_ptr error = std::current_exception();
        logError(QStringLiteral("[net] CA bundle assets/ca/cacert.pem unavailable → platform trust store only"), error,
                 stackTraceOf(error));
        co_return CaTrustMode::platformOnly;
    }

    // Building the trust takes seconds on a slow machine and is of no use once the app
    // quits: the build then stops at its next certificate instead of holding the
    // program's end.
    const auto quitting = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::Connection quit;
    if (QCoreApplication* application = QCoreApplication::instance())
        quit = QObject::connect(application, &QCoreApplication::aboutToQuit, [quitting] { *quitting = true; });
    auto building = runInBackgroundWorker(
        [bundle, quitting] { return buildTrust(bundle, [quitting] { return quitting->load(); }); });
    const TrustAttempts attempts = co_await std::move(building);
    QObject::disconnect(quit);
    if (attempts.stopped)
        co_return CaTrustMode::platformOnly;
    for (qsizetype i = 0; i < attempts.refusals.size(); ++i) {
        logWarning(QStringLiteral("[net] CA bundle with platform roots=%1 refused (%2)")
                       .arg(boolText(i == 0), attempts.refusals[i]));
    }
    if (!attempts.trust) {
        logError(QStringLiteral("[net] CA bundle unusable → platform trust store only"));
        co_return CaTrustMode::platformOnly;
    }
    HttpsTrust::install(*attempts.trust);
    const CaTrustMode mode = attempts.withPlatformRoots ? CaTrustMode::bundleAndPlatform : CaTrustMode::bundleOnly;
    logInfo(QStringLiteral("[net] HTTPS trust: ") + enumValueName(mode));
    co_return mode;
}

} // namespace kestrovin
