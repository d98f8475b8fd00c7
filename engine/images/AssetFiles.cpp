/*
 * Builds file paths and "asset:" addresses for the program's asset files, rejecting any key that
 * could point outside the program's folder.
 */
#include "engine/images/AssetFiles.h"

#include <QCoreApplication>
#include <QDir>

namespace kestrovin {

QString assetsFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
}

QString assetFilePath(const QString& key, const QString& programFolder)
{
    if (key.isEmpty() || QDir::isAbsolutePath(key) || key.startsWith(QLatin1Char('/')))
        return {};
    const QStringList parts = key.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        // Rejects "a//b", "./a", "a/../b" and backslashes, so each part is a plain name.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QLatin1Char('\\')))
            return {};
    }
    const QString base = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    // For example, "assets/x.png" with the folder "/opt/p" gives "/opt/p/assets/x.png".
    return base + QLatin1Char('/') + key;
}

QUrl assetUrl(const QString& key)
{
    QUrl url;
    url.setScheme(QStringLiteral("asset"));
    // For example, "assets/a.png" gives the address "asset:assets/a.png".
    url.setPath(key);
    return url;
}

} // namespace kestrovin
