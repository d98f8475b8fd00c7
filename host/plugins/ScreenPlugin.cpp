/*
 * Answers two screen queries on the screen channel, describing each screen as a map that is read
 * fresh from Qt on every call.
 */
#include "host/plugins/ScreenPlugin.h"

#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariantMap>

namespace kestrovin::host {

namespace {

// Screens have no stable number in Qt; their place in the list serves as the id and
// the name is kept beside it.
QVariantMap describe(const QScreen* screen, int id)
{
    // geometry is the whole screen, while availableGeometry leaves out panels and docks, so its
    // corner is sent as well.
    const QRect full = screen->geometry();
    const QRect visible = screen->availableGeometry();
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), screen->name()},
        {QStringLiteral("width"), full.width()},
        {QStringLiteral("height"), full.height()},
        {QStringLiteral("visibleX"), visible.x()},
        {QStringLiteral("visibleY"), visible.y()},
        {QStringLiteral("visibleWidth"), visible.width()},
        {QStringLiteral("visibleHeight"), visible.height()},
        {QStringLiteral("scaleFactor"), screen->devicePixelRatio()},
    };
}

} // namespace

void ScreenPlugin::registerWith(PluginRegistrar* registrar)
{
    const QString channel = QString::fromLatin1(channels::screen);
    MethodTable table;
    table.onSync(QStringLiteral("getAllDisplays"), [](const MethodCall&) {
        QVariantList displays;
        const auto screens = QGuiApplication::screens();
        // The id is the position in the list, so it shifts when a screen is added or removed.
        for (int i = 0; i < screens.size(); ++i)
            displays << describe(screens[i], i);
        return QVariant(displays);
    });
    table.onSync(QStringLiteral("getPrimaryDisplay"), [](const MethodCall&) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        // With no screen at all, the answer is null.
        if (!primary)
            return QVariant();
        // indexOf gives the primary screen the same id that getAllDisplays would give it at this
        // moment.
        return QVariant(describe(primary, int(QGuiApplication::screens().indexOf(primary))));
    });
    registrar->setMethodHandler(channel, table.handler(channel));
}

} // namespace kestrovin::host
