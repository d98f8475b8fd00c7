#include "host/plugins/CrashReportingPlugin.h"

#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"

#include <QMutex>
#include <QVariantList>

namespace kestrovin::host {

namespace {

// The native side of the crash-report client: it holds the envelopes handed to it
// until the client collects them for sending, so that a report made while the app
// side is busy is not lost. Bounded, oldest dropped first.
struct EnvelopeHandOff {
    static constexpr int capacity = 100;
    QMutex mutex;
    bool enabled = false;
    QVariantList pending;
};

EnvelopeHandOff& handOff()
{
    static EnvelopeHandOff instance;
    return instance;
}

} // namespace

void CrashReportingPlugin::registerWith(PluginRegistrar* registrar)
{
    const QString channel = QString::fromLatin1(channels::crashReporting);
    MethodTable table;
    table.onSync(QStringLiteral("setEnabled"), [](const MethodCall& call) {
        QMutexLocker lock(&handOff().mutex);
        handOff().enabled = call.argument(QStringLiteral("enabled")).toBool();
        if (!handOff().enabled)
            handOff().pending.clear();
        return QVariant();
    });
    table.onSync(QStringLiteral("captureEnvelope"), [](const MethodCall& call) {
        QMutexLocker lock(&handOff().mutex);
        if (!handOff().enabled)
            return QVariant(false);
        handOff().pending.append(call.argument(QStringLiteral("envelope")));
        while (handOff().pending.size() > EnvelopeHandOff::capacity)
            handOff().pending.removeFirst();
        return QVariant(true);
    });
    table.onSync(QStringLiteral("takePendingEnvelopes"), [](const MethodCall&) {
        QMutexLocker lock(&handOff().mutex);
        QVariantList taken;
        taken.swap(handOff().pending);
        return QVariant(taken);
    });
    registrar->setMethodHandler(channel, table.handler(channel));
}

} // namespace kestrovin::host
