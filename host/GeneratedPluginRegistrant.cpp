/*
 * Hands each native plug-in a registrar from the channel registry, named after the plug-in's
 * class. MainWindow::awakeFromNib calls it right after creating the engine view, before the view's
 * deferred start runs the app library, so every channel exists when app code first calls one.
 */
#include "host/GeneratedPluginRegistrant.h"

#include "engine/channels/ChannelRegistry.h"
#include "host/plugins/AppVersionPlugin.h"
#include "host/plugins/CrashReportingPlugin.h"
#include "host/plugins/KeyStorePlugin.h"
#include "host/plugins/ScreenPlugin.h"
#include "host/plugins/SqlitePlugin.h"
#include "host/plugins/StandardDirsPlugin.h"
#include "host/plugins/UrlLauncherPlugin.h"
#include "host/plugins/WindowControlPlugin.h"

namespace kestrovin::host {

// The order of the lines below is the registration order; a new plug-in needs its include and one
// line here.
void RegisterGeneratedPlugins(ChannelRegistry* registry)
{
    KeyStorePlugin::registerWith(registry->registrarFor(QStringLiteral("KeyStorePlugin")));
    AppVersionPlugin::registerWith(registry->registrarFor(QStringLiteral("AppVersionPlugin")));
    StandardDirsPlugin::registerWith(registry->registrarFor(QStringLiteral("StandardDirsPlugin")));
    ScreenPlugin::registerWith(registry->registrarFor(QStringLiteral("ScreenPlugin")));
    CrashReportingPlugin::registerWith(registry->registrarFor(QStringLiteral("CrashReportingPlugin")));
    SqlitePlugin::registerWith(registry->registrarFor(QStringLiteral("SqlitePlugin")));
    UrlLauncherPlugin::registerWith(registry->registrarFor(QStringLiteral("UrlLauncherPlugin")));
    WindowControlPlugin::registerWith(registry->registrarFor(QStringLiteral("WindowControlPlugin")));
}

} // namespace kestrovin::host
