/*
 * Stands in for the host's window control and screen query in tests. The constructor puts handlers
 * on two channels of the given registry, and every incoming call goes through dispatch. Dispatch
 * records the call in calls, then either holds the reply for a hanging method, answers an error
 * for a failing method, or answers with the result of answerWindow or answerScreen. Those answer
 * methods read and change the public fields. A test sets bounds, drift, displays, failing or
 * hanging before the code under test calls, then inspects calls, applied and the window state.
 */
#include "tests/app/startup/window/FakeWindowControl.h"

#include "engine/channels/ChannelNames.h"

namespace kestrovin::test {

FakeWindowControl::FakeWindowControl(ChannelRegistry& registry)
    : m_registrar(registry.registrarFor(QStringLiteral("FakeWindowControl")))
{
    // Default screen: one display whose visible area starts 25 below the top, so display() reports
    // a width of 1440 and a full height of 900.
    displays = {display(1, 0, 25, 1440, 875)};
    primaryDisplay = display(1, 0, 25, 1440, 875);
    // Both handlers capture this, so the object must outlive every call that arrives on these two
    // channels.
    m_registrar->setMethodHandler(QString::fromLatin1(channels::windowControl),
                                  [this](const MethodCall& call, const ChannelReply& reply) {
                                      dispatch(call, reply, &FakeWindowControl::answerWindow);
                                  });
    m_registrar->setMethodHandler(QString::fromLatin1(channels::screen),
                                  [this](const MethodCall& call, const ChannelReply& reply) {
                                      dispatch(call, reply, &FakeWindowControl::answerScreen);
                                  });
}

void FakeWindowControl::sendEvent(const QString& name) const
{
    m_registrar->sendEvent(QString::fromLatin1(channels::windowControl), name);
}

// Builds the map the screen query answers, where width and height are the far edges of the visible
// area (x plus width, y plus height). For example, display(1, 0, 25, 1440, 875) gives width 1440
// and height 900.
QVariantMap FakeWindowControl::display(int id, double x, double y, double width, double height)
{
    return {{"id", id},          {"width", width + x},  {"height", height + y},
            {"visibleX", x},     {"visibleY", y},       {"visibleWidth", width},
            {"visibleHeight", height}};
}

void FakeWindowControl::dispatch(const MethodCall& call, const ChannelReply& reply,
                                 QVariant (FakeWindowControl::*answer)(const MethodCall&))
{
    // setPreventClose is recorded with its argument, as "setPreventClose:true", so count() can
    // tell the two apart; the hanging and failing checks still use the bare method name.
    QString name = call.method;
    if (name == QLatin1String("setPreventClose"))
        name += call.argument("enabled").toBool() ? QStringLiteral(":true") : QStringLiteral(":false");
    calls << name;
    // A held reply is never answered until releaseHanging() clears m_held; hanging wins over
    // failing for the same method.
    if (hanging.contains(call.method)) {
        m_held.push_back(reply);
        return;
    }
    if (failing.contains(call.method)) {
        reply.error(QStringLiteral("failed"), call.method + QStringLiteral(" failed"));
        return;
    }
    reply.success((this->*answer)(call));
}

QVariant FakeWindowControl::answerWindow(const MethodCall& call)
{
    const QString& method = call.method;
    if (method == QLatin1String("getBounds")) {
        return QVariantMap{{"x", bounds.x}, {"y", bounds.y}, {"width", bounds.width}, {"height", bounds.height}};
    }
    if (method == QLatin1String("setBounds")) {
        const QVariantMap map = call.arguments.toMap();
        const WindowBounds asked{map.value("x").toDouble(), map.value("y").toDouble(), map.value("width").toDouble(),
                                 map.value("height").toDouble()};
        applied << asked;
        // The window ends where it was asked plus drift, while applied keeps the request: asking x
        // 100 with drift x 5 leaves bounds.x at 105.
        bounds = {asked.x + drift.x, asked.y + drift.y, asked.width + drift.width, asked.height + drift.height};
        return {};
    }
    if (method == QLatin1String("isMaximized"))
        return maximized;
    if (method == QLatin1String("maximize")) {
        maximized = true;
        return {};
    }
    if (method == QLatin1String("isVisible"))
        return visible;
    if (method == QLatin1String("show")) {
        visible = true;
        return {};
    }
    if (method == QLatin1String("close")) {
        // The host only closes when prevention is off; otherwise it asks the app.
        if (preventClose) {
            // With prevention on, only a close event goes back to the app; closed and visible stay
            // unchanged until a close arrives with prevention off.
            sendEvent(QStringLiteral("close"));
        } else {
            closed = true;
            visible = false;
        }
        return {};
    }
    if (method == QLatin1String("setPreventClose")) {
        preventClose = call.argument("enabled").toBool();
        return {};
    }
    // Any other window method answers an empty value and changes no state.
    return {}; // ensureInitialized
}

QVariant FakeWindowControl::answerScreen(const MethodCall& call)
{
    if (call.method == QLatin1String("getAllDisplays"))
        return displays;
    // Every screen method other than getAllDisplays answers primaryDisplay.
    return primaryDisplay;
}

} // namespace kestrovin::test
