#include "app/steam/online/SteamImageUrls.h"

#include "app/core/BuildSettings.h"
#include "app/steam/local/SteamFileAccess.h"

#include <QUrl>

namespace kestrovin {

QString steamCdnIconUrl(int appId, const QString& iconFileName)
{
    return steamCdnIconUrlOn(build::steamCdnBase(), appId, iconFileName);
}

QString steamCdnIconUrlOn(const QString& cdnBase, int appId, const QString& iconFileName)
{
    // Icon names come from schemas and answers: one that could climb out of the app's
    // folder or address something else is not turned into an address at all.
    if (!isPlainFileName(iconFileName))
        return QString();
    // Encoded so that "?", "#" or "%" in a name stay part of this one segment.
    const QByteArray segment = QUrl::toPercentEncoding(iconFileName);
    return cdnBase + QStringLiteral("/steamcommunity/public/images/apps") + QLatin1Char('/') + QString::number(appId)
        + QLatin1Char('/') + QString::fromLatin1(segment);
}

QString steamCdnIconFolderUrl(int appId)
{
    return build::steamCdnBase() + QStringLiteral("/steamcommunity/public/images/apps/") + QString::number(appId)
        + QLatin1Char('/');
}

QString storeImageUrl(const QString& assetUrlFormat, const QString& fileName)
{
    QString path = assetUrlFormat;
    path.replace(QStringLiteral("${FILENAME}"), fileName);
    return build::steamStoreAssetsBase() + QStringLiteral("/store_item_assets/") + path;
}

QString fallbackStoreHeaderUrl(int appId)
{
    return build::steamStoreAssetsBase() + QStringLiteral("/store_item_assets/") + QStringLiteral("steam/apps/")
        + QString::number(appId) + QStringLiteral("/header.jpg");
}

} // namespace kestrovin
