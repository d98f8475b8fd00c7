/*
 * Answers the app-data and downloads folder queries with the writable path Qt reports, or with
 * null.
 */
#include "host/plugins/StandardDirsPlugin.h"

#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"

#include <QStandardPaths>

namespace kestrovin::host {

namespace {

// An unknown folder answers null rather than an empty path.
QVariant firstWritable(QStandardPaths::StandardLocation location)
{
    // The path may not exist yet; nothing here creates it.
    const QString path = QStandardPaths::writableLocation(location);
    return path.isEmpty() ? QVariant() : QVariant(path);
}

} // namespace

void StandardDirsPlugin::registerWith(PluginRegistrar* registrar)
{
    const QString channel = QString::fromLatin1(channels::standardDirs);
    MethodTable table;
    // The app-data path depends on the organization and application names set on the application.
    table.onSync(QStringLiteral("applicationSupport"),
                 [](const MethodCall&) { return firstWritable(QStandardPaths::AppDataLocation); });
    table.onSync(QStringLiteral("downloads"),
                 [](const MethodCall&) { return firstWritable(QStandardPaths::DownloadLocation); });
    registrar->setMethodHandler(channel, table.handler(channel));
}

} // namespace kestrovin::host
