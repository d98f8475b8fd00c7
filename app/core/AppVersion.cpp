/*
 * Fetches the app's version and build number from the host over a method channel, checks the
 * answer's shape and formats the result as a label. readAppVersion turns every failure into an
 * empty AppVersion after logging it.
 */
#include "app/core/AppVersion.h"

#include "app/core/AppLog.h"
#include "app/core/ServiceLocator.h"
#include "app/core/TracedError.h"
#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"

#include <QVariantMap>

namespace kestrovin {

namespace {

// A field the host left out or answered as null counts as unknown; anything else that
// is not text means the answer is not what we asked for.
QString versionField(const QVariantMap& answer, const QString& key)
{
    // An invalid value means the key is absent from the map.
    const QVariant value = answer.value(key);
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() != QMetaType::QString)
        throw TracedError(QStringLiteral("the app-version answer's \"%1\" is not text").arg(key));
    return value.toString();
}

} // namespace

QString AppVersion::text() const
{
    return QStringLiteral("AppVersion(") + versionLabel(*this) + QStringLiteral(")");
}

QString versionLabel(const AppVersion& version)
{
    // The version alone decides knownness: an empty version reads "unknown" even with a build
    // number. Version "1.2" with build "34" gives "1.2+34".
    if (version.version.isEmpty())
        return QStringLiteral("unknown");
    if (version.buildNumber.isEmpty())
        return version.version;
    return version.version + QStringLiteral("+") + version.buildNumber;
}

QCoro::Task<AppVersion> readAppVersion()
{
    try {
        const MethodChannel channel(QString::fromLatin1(channels::appVersion));
        const QVariant answer = co_await channel.invoke(QStringLiteral("getVersionInfo"));
        if (answer.typeId() != QMetaType::QVariantMap)
            throw TracedError(QStringLiteral("the app-version answer is not a map"));
        const QVariantMap fields = answer.toMap();
        co_return AppVersion{versionField(fields, QStringLiteral("version")),
                             versionField(fields, QStringLiteral("buildNumber"))};
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logError(QStringLiteral("app version read failed; reporting it as unknown"), error, stackTraceOf(error));
    }
    // Reached only after a failure. An empty AppVersion has both fields empty, so isKnown is
    // false.
    co_return AppVersion();
}

const ValueProvider<AppVersion> appVersionProvider([](Ref) { return *serviceLocator().get<AppVersion>(); });

} // namespace kestrovin
