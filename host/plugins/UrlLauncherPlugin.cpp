/*
 * Opens a link from the app in the desktop's default handler, after checking that it is an http or
 * https URL.
 */
#include "host/plugins/UrlLauncherPlugin.h"

#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"

#include <QDesktopServices>
#include <QUrl>

namespace kestrovin::host {

void UrlLauncherPlugin::registerWith(PluginRegistrar* registrar)
{
    const QString channel = QString::fromLatin1(channels::urlLauncher);
    MethodTable table;
    table.onSync(QStringLiteral("openUrl"), [](const MethodCall& call) {
        // StrictMode marks a malformed string invalid instead of repairing it, so it is refused
        // below.
        const QUrl url(call.argument(QStringLiteral("url")).toString(), QUrl::StrictMode);
        // Only web pages go to the browser; a file or custom-scheme link could start a program.
        if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
            throw PlatformException({QString::fromLatin1(channel_errors::badArguments),
                                     QStringLiteral("Only http and https links can be opened"), {}});
        }
        // Answers whether the desktop accepted the link; false when no handler took it.
        return QVariant(QDesktopServices::openUrl(url));
    });
    registrar->setMethodHandler(channel, table.handler(channel));
}

} // namespace kestrovin::host
