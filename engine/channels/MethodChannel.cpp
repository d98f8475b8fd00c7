/*
 * MethodChannel sends calls on its name through a ChannelRegistry, the given one or else the
 * process-wide instance; MethodTable keeps one function per method name and builds a
 * ChannelHandler dispatching each call by method.
 */
#include "engine/channels/MethodChannel.h"

namespace kestrovin {

MethodChannel::MethodChannel(QString name, ChannelRegistry* registry)
    : m_name(std::move(name))
    , m_registry(registry)
    , m_explicitRegistry(registry != nullptr)
{
}

QCoro::Task<QVariant> MethodChannel::invoke(QString method, QVariant arguments) const
{
    // A given registry is held by QPointer: once it is destroyed it reads null and the call fails
    // as unavailable rather than using the process-wide instance.
    ChannelRegistry* registry = m_explicitRegistry ? m_registry.data() : ChannelRegistry::instance();
    if (!registry) {
        throw PlatformException({QString::fromLatin1(channel_errors::unavailable),
                                 QStringLiteral("No channel registry is running for \"%1\"").arg(m_name),
                                 {}});
    }
    co_return co_await registry->invoke(m_name, std::move(method), std::move(arguments));
}

MethodTable& MethodTable::on(const QString& method, AsyncMethod function)
{
    // Registering a name twice replaces the earlier function.
    m_methods.insert(method, std::move(function));
    return *this;
}

MethodTable& MethodTable::onSync(const QString& method, SyncMethod function)
{
    // Only a PlatformException becomes an error reply; any other exception leaves the handler.
    return on(method, [function = std::move(function)](const MethodCall& call, const ChannelReply& reply) {
        try {
            reply.success(function(call));
        } catch (const PlatformException& e) {
            reply.error(e.error());
        }
    });
}

ChannelHandler MethodTable::handler(const QString& channelName) const
{
    // The table is copied, so methods added later never reach this handler.
    return [methods = m_methods, channelName](const MethodCall& call, const ChannelReply& reply) {
        auto found = methods.constFind(call.method);
        if (found == methods.constEnd()) {
            reply.error(QString::fromLatin1(channel_errors::unknownMethod),
                        QStringLiteral("Channel \"%1\" has no method \"%2\"").arg(channelName, call.method));
            return;
        }
        found.value()(call, reply);
    };
}

} // namespace kestrovin
