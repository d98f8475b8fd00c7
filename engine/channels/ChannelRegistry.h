#pragma once

#include "engine/channels/PlatformError.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>



namespace kestrovin {

struct MethodCall {
    QString method;
    QVariant arguments;

    // Convenience for handlers whose arguments are a map.
    QVariant argument(const QString& key) const { return arguments.toMap().value(key); }
};

// The answer slot handed to a channel handler. Answer once, from any thread; later
// answers are ignored. A reply dropped without an answer answers "no-answer", so a
// caller never waits forever on a handler that forgot it.
class ChannelReply {
public:
    void success(const QVariant& value = {}) const;
    void error(const QString& code, const QString& message, const QVariant& details = {}) const;
    void error(const PlatformError& error) const;
    bool answered() const;

private:
    friend class ChannelRegistry;
    struct State;
    explicit ChannelReply(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

using ChannelHandler = std::function<void(const MethodCall& call, const ChannelReply& reply)>;
using ChannelEventListener = std::function<void(const QString& name, const QVariant& arguments)>;

// Ends the work a plug-in keeps of its own (a worker thread, the handles it holds open)
// once the app has closed: the plug-in stops taking calls, answers those still queued
// "cancelled", lets the one under way finish and lets go of what it holds, by the
// deadline. False when work still ran at the deadline; nothing was let go then.
using PluginEnd = std::function<bool(QDeadlineTimer deadline)>;

class ChannelRegistry;

// What one plug-in gets to register its channels with.
class PluginRegistrar {
public:
    const QString& pluginName() const { return m_pluginName; }
    void setMethodHandler(const QString& channel, ChannelHandler handler);
    // Hands the registry the end of the plug-in's own work (ChannelRegistry::endPlugins).
    void setEnd(PluginEnd end);
    // Delivers a named event to every listener of the channel, on the registry's thread.
    void sendEvent(const QString& channel, const QString& name, const QVariant& arguments = {}) const;
    QWidget* view() const;

private:
    friend class ChannelRegistry;
    PluginRegistrar(ChannelRegistry* registry, QString pluginName);
    QPointer<ChannelRegistry> m_registry;
    QString m_pluginName;
    PluginEnd m_end;
};

// Named method channels between the app library and the native plug-ins. Every value
// crosses as a copy; answers always arrive asynchronously, never inside invoke().
// The registry owns what its plug-ins keep: their work has ended by the time it goes.
class ChannelRegistry : public QObject {
    Q_OBJECT
public:
    explicit ChannelRegistry(QWidget* view = nullptr, QObject* parent = nullptr);
    // Ends the plug-ins' work that is still going, however long it takes.
    ~ChannelRegistry() override;

    // The registry the app talks to. The engine view installs its own; tests install theirs.
    static ChannelRegistry* instance();
    static void setInstance(ChannelRegistry* registry);

    PluginRegistrar* registrarFor(const QString& pluginName);
    QStringList pluginNames() const;
    bool hasChannel(const QString& channel) const;
    QWidget* view() const { return m_view; }

    // Calls a method; throws PlatformException when the plug-in answers an error,
    // when the channel is unknown, or when the handler answers "unknown-method".
    QCoro::Task<QVariant> invoke(QString channel, QString method, QVariant arguments = {});

    int listen(const QString& channel, ChannelEventListener listener);
    void unlisten(int subscription);

    // Ends the plug-ins' own work (PluginEnd), the last registered first. False when
    // some still ran at the deadline; that plug-in is ended again by a later call.
    bool endPlugins(QDeadlineTimer deadline);

private:
    friend class PluginRegistrar;
    void setHandler(const QString& channel, ChannelHandler handler);
    void deliverEvent(const QString& channel, const QString& name, const QVariant& arguments);

    struct Listener {
        QString channel;
        ChannelEventListener callback;
    };

    QPointer<QWidget> m_view;
    std::vector<std::unique_ptr<PluginRegistrar>> m_registrars;
    QHash<QString, ChannelHandler> m_handlers;
    std::map<int, Listener> m_listeners;
    int m_nextSubscription = 1;
};

} // namespace kestrovin
