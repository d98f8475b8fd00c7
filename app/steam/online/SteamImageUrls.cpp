#include "app/steam/online/SteamImageUrls.h"

#include "app/core/BuildSettings.h"

namespace kestrovin {

QString steamCdnIconUrl(int appId, const QString& iconFileName)
{
    return build::steamCdnBase() + QStringLiteral("/steamcommunity/public/images/apps") + QLatin1Char('/')
        + QString::number(appId) + QLatin1Char('/') + iconFileName;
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
