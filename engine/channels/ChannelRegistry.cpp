/*
 * Implements named method channels between the app and its plug-ins. invoke finds the handler for
 * a channel and wraps a QPromise in state that is shared by every copy of a ChannelReply. It
 * queues the handler on the registry's thread and then awaits the future. The reply settles the
 * promise once; when the last copy goes without an answer, the state's destructor answers
 * "no-answer" instead. The registry owns one PluginRegistrar per registration, kept in order.
 * Through it a plug-in sets handlers and an end callback, and sends events that are queued to the
 * registry's thread and passed to that channel's listeners.
 */
#include "engine/channels/ChannelRegistry.h"

#include <QFuture>
#include <QMetaObject>
#include <QPromise>
#include <QWidget>

#include <atomic>
#include <exception>

namespace kestrovin {

namespace {

// Set only through setInstance; the destructor clears it when it points at the registry being
// destroyed.
ChannelRegistry* g_instance = nullptr;

// Whatever a handler throws becomes the caller's error answer (when it has not answered
// yet) and never reaches the event loop.
void runHandler(const ChannelHandler& handler, const MethodCall& call, const ChannelReply& reply)
{
    try {
        // A handler that answers and then throws keeps its first answer, because the error call
        // that follows finds the reply already answered.
        handler(call, reply);
    } catch (const PlatformException& e) {
        reply.error(e.error());
    } catch (const std::exception& e) {
        reply.error(QString::fromLatin1(channel_errors::handlerFailed),
                    QStringLiteral("The channel handler failed: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        reply.error(QString::fromLatin1(channel_errors::handlerFailed), QStringLiteral("The channel handler failed"));
    }
}

} // namespace

struct ChannelReply::State {
    QPromise<QVariant> promise;
    // exchange makes exactly one answer win, even when several threads answer at once.
    std::atomic<bool> answered{false};

    // The promise is started here, so the future counts as running before any handler sees it.
    State() { promise.start(); }
    ~State()
    {
        // This runs when the last ChannelReply copy is destroyed. An answer given earlier has
        // already set the flag, so nothing more is added.
        if (!answered.exchange(true)) {
            promise.setException(std::make_exception_ptr(PlatformException(
                {QString::fromLatin1(channel_errors::noAnswer),
                 QStringLiteral("The channel handler ended without an answer"), {}})));
            promise.finish();
        }
    }
};

ChannelReply::ChannelReply(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

void ChannelReply::success(const QVariant& value) const
{
    // exchange answers the previous value, so only the first caller stores a result and finishes
    // the promise.
    if (m_state->answered.exchange(true))
        return;
    m_state->promise.addResult(value);
    m_state->promise.finish();
}

void ChannelReply::error(const QString& code, const QString& message, const QVariant& details) const
{
    error(PlatformError{code, message, details});
}

void ChannelReply::error(const PlatformError& error) const
{
    if (m_state->answered.exchange(true))
        return;
    m_state->promise.setException(std::make_exception_ptr(PlatformException(error)));
    m_state->promise.finish();
}

bool ChannelReply::answered() const
{
    return m_state->answered.load();
}

PluginRegistrar::PluginRegistrar(ChannelRegistry* registry, QString pluginName)
    : m_registry(registry)
    , m_pluginName(std::move(pluginName))
{
}

void PluginRegistrar::setMethodHandler(const QString& channel, ChannelHandler handler)
{
    if (m_registry)
        m_registry->setHandler(channel, std::move(handler));
}

void PluginRegistrar::sendEvent(const QString& channel, const QString& name, const QVariant& arguments) const
{
    QPointer<ChannelRegistry> registry = m_registry;
    if (!registry)
        return;
    // Events are delivered on the registry's thread, after the sender's current work.
    QMetaObject::invokeMethod(
        registry.data(),
        [registry, channel, name, arguments] {
            // The pointer is checked again, because the registry may have gone between queuing and
            // running.
            if (registry)
                registry->deliverEvent(channel, name, arguments);
        },
        Qt::QueuedConnection);
}

void PluginRegistrar::setEnd(PluginEnd end)
{
    m_end = std::move(end);
}

QWidget* PluginRegistrar::view() const
{
    return m_registry ? m_registry->view() : nullptr;
}

ChannelRegistry::ChannelRegistry(QWidget* view, QObject* parent)
    : QObject(parent)
    , m_view(view)
{
}

ChannelRegistry::~ChannelRegistry()
{
    if (g_instance == this)
        g_instance = nullptr;
    // An endless deadline waits for the work of every plug-in to end before the registrars are
    // destroyed.
    endPlugins(QDeadlineTimer(QDeadlineTimer::Forever));
}

ChannelRegistry* ChannelRegistry::instance()
{
    return g_instance;
}

void ChannelRegistry::setInstance(ChannelRegistry* registry)
{
    g_instance = registry;
}

PluginRegistrar* ChannelRegistry::registrarFor(const QString& pluginName)
{
    // The unique_ptr keeps each registrar's address stable as the vector grows. The same name may
    // be registered twice, and pluginNames then lists it twice.
    m_registrars.push_back(std::unique_ptr<PluginRegistrar>(new PluginRegistrar(this, pluginName)));
    return m_registrars.back().get();
}

QStringList ChannelRegistry::pluginNames() const
{
    QStringList names;
    for (const auto& registrar : m_registrars)
        names << registrar->pluginName();
    return names;
}

bool ChannelRegistry::hasChannel(const QString& channel) const
{
    return m_handlers.contains(channel);
}

void ChannelRegistry::setHandler(const QString& channel, ChannelHandler handler)
{
    // A null handler removes the channel; a later handler for the same channel replaces the
    // earlier one.
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

QCoro::Task<QVariant> ChannelRegistry::invoke(QString channel, QString method, QVariant arguments)
{
    QFuture<QVariant> future;
    {
        // No reply may stay in this frame: a reply dropped by its handler must be the
        // last one, so that the caller hears "no-answer" instead of waiting forever.
        auto state = std::make_shared<ChannelReply::State>();
        // The future is taken before the state moves into the reply.
        future = state->promise.future();
        ChannelReply reply(std::move(state));

        auto found = m_handlers.constFind(channel);
        if (found == m_handlers.constEnd()) {
            // An unknown channel is answered with an error at once. That error comes out of the
            // co_await below like any other answer.
            reply.error(QString::fromLatin1(channel_errors::unknownChannel),
                        QStringLiteral("No plug-in answers on channel \"%1\"").arg(channel));
        } else {
            // The handler runs after the caller has started waiting, with its own copy
            // of the call; it may answer now, later, or from another thread.
            QMetaObject::invokeMethod(
                this,
                [handler = found.value(), call = MethodCall{method, arguments}, reply = std::move(reply)] {
                    runHandler(handler, call, reply);
                },
                Qt::QueuedConnection);
        }
    }
    // Waits until the promise finishes, then hands on the value or error the reply set.
    co_return co_await future;
}

int ChannelRegistry::listen(const QString& channel, ChannelEventListener listener)
{
    // Ids start at 1 and go up, so one id is never handed out twice.
    const int id = m_nextSubscription++;
    m_listeners.emplace(id, Listener{channel, std::move(listener)});
    return id;
}

void ChannelRegistry::unlisten(int subscription)
{
    // Erasing an id that is unknown or already removed does nothing.
    m_listeners.erase(subscription);
}

bool ChannelRegistry::endPlugins(QDeadlineTimer deadline)
{
    bool ended = true;
    // Goes in reverse registration order, so the plug-in registered last is ended first.
    for (auto registrar = m_registrars.rbegin(); registrar != m_registrars.rend(); ++registrar) {
        PluginEnd& end = (*registrar)->m_end;
        if (!end)
            continue;
        // An end that succeeds is cleared, so later calls skip it. One that fails stays, to be run
        // again by the next call.
        if (end(deadline))
            end = nullptr;
        else
            ended = false;
    }
    return ended;
}

void ChannelRegistry::deliverEvent(const QString& channel, const QString& name, const QVariant& arguments)
{
    // Copy first: a listener may add or remove listeners while it runs.
    std::vector<ChannelEventListener> targets;
    // std::map visits ids in ascending order, so listeners hear an event in the order they
    // subscribed.
    for (const auto& [id, listener] : m_listeners) {
        if (listener.channel == channel)
            targets.push_back(listener.callback);
    }
    // Because the list was copied first, a listener removed by an earlier callback in this
    // delivery still gets the event, and one added during it does not.
    for (const auto& callback : targets)
        callback(name, arguments);
}

} // namespace kestrovin
