#pragma once

#include "engine/channels/ChannelRegistry.h"

#include <QMap>

namespace kestrovin {

// The app's handle on one named channel.
class MethodChannel {
public:
    explicit MethodChannel(QString name, ChannelRegistry* registry = nullptr);

    const QString& name() const { return m_name; }
    // Throws PlatformException; with no registry installed that is "unavailable".
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {}) const;

private:
    QString m_name;
    QPointer<ChannelRegistry> m_registry;
    bool m_explicitRegistry;
};

// A plug-in's dispatch table: one function per method name, and "unknown-method"
// for anything else.
class MethodTable {
public:
    using AsyncMethod = std::function<void(const MethodCall&, const ChannelReply&)>;
    // A synchronous method answers its return value; a PlatformException it throws
    // becomes the error answer.
    using SyncMethod = std::function<QVariant(const MethodCall&)>;

    MethodTable& on(const QString& method, AsyncMethod function);
    MethodTable& onSync(const QString& method, SyncMethod function);
    ChannelHandler handler(const QString& channelName) const;

private:
    QMap<QString, AsyncMethod> m_methods;
};

} // namespace kestrovin
