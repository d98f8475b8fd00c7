/*
 * Registers a getVersionInfo method that answers with the version and build number, compiled in as
 * string literals.
 */
#include "host/plugins/AppVersionPlugin.h"

#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"

#include <QVariantMap>

namespace kestrovin::host {

void AppVersionPlugin::registerWith(PluginRegistrar* registrar)
{
    const QString channel = QString::fromLatin1(channels::appVersion);
    MethodTable table;
    // The map is built anew on each call, but its values never change while the program runs.
    table.onSync(QStringLiteral("getVersionInfo"), [](const MethodCall&) {
        return QVariantMap{
            {QStringLiteral("version"), QStringLiteral(KESTROVIN_VERSION)},
            {QStringLiteral("buildNumber"), QStringLiteral(KESTROVIN_BUILD_NUMBER)},
        };
    });
    registrar->setMethodHandler(channel, table.handler(channel));
}

} // namespace kestrovin::host
