#pragma once

#include "app/core/WindowBounds.h"
#include "engine/channels/ChannelRegistry.h"

#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace kestrovin::test {

// The window control and the screen query as plain state, answering on a registry's
// channels. Methods can be made to fail or to hang (never answer until released).
class FakeWindowControl {
public:
    explicit FakeWindowControl(ChannelRegistry& registry);

    // Window state.
    WindowBounds bounds{0, 0, 800, 600};
    // Added to every bounds set, as a window manager that moves windows on its own would.
    WindowBounds drift{0, 0, 0, 0};
    bool maximized = false;
    bool visible = true;
    bool closed = false;
    bool preventClose = false;

    // Screen state: the display maps as the screen query answers them.
    QVariantList displays;
    QVariant primaryDisplay;

    // Every call in order: the method name, "setPreventClose" with ":true" or ":false".
    QStringList calls;
    QList<WindowBounds> applied;
    QSet<QString> failing;
    QSet<QString> hanging;

    int count(const QString& call) const { return int(calls.count(call)); }
    void sendEvent(const QString& name) const;
    // Answers nothing to the hanging calls: they end with "no-answer".
    void releaseHanging() { m_held.clear(); }

    static QVariantMap display(int id, double x, double y, double width, double height);

private:
    QVariant answerWindow(const MethodCall& call);
    QVariant answerScreen(const MethodCall& call);
    void dispatch(const MethodCall& call, const ChannelReply& reply, QVariant (FakeWindowControl::*answer)(const MethodCall&));

    PluginRegistrar* m_registrar;
    std::vector<ChannelReply> m_held;
};

} // namespace kestrovin::test
