#include "host/plugins/KeyStorePlugin.h"

#include "engine/channels/ChannelNames.h"
#include "engine/channels/ChannelRegistry.h"

namespace kestrovin::host {

// Only the macOS keychain backs the key store; elsewhere every call says so.
void KeyStorePlugin::registerWith(PluginRegistrar* registrar)
{
    const QString channel = QString::fromLatin1(channels::keyStore);
    registrar->setMethodHandler(channel, [](const MethodCall& call, const ChannelReply& reply) {
        reply.error(QString::fromLatin1(channel_errors::unavailable),
                    QStringLiteral("The key store is not available on this platform (%1)").arg(call.method));
    });
}

} // namespace kestrovin::host
