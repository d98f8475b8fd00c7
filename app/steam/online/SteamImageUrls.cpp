#include "app/steam/online/SteamImageUrls.h"

#include "app/core/BuildSettings.h"
#include "app/steam/local/SteamFileAccess.h"

#include <QStringList>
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
    // The store names newer images inside a folder of their own ("<hash>/header.jpg"),
    // so the name may have several segments; each must be a plain name, and each is
    // encoded so that "?", "#" or "%" stay part of it instead of steering the path or
    // the query on the store host.
    const QStringList segments = fileName.split(QLatin1Char('/'));
    QStringList encoded;
    for (const QString& segment : segments) {
        if (!isPlainFileName(segment))
            return QString();
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    }
    QString path = assetUrlFormat;
    path.replace(QStringLiteral("${FILENAME}"), encoded.join(QLatin1Char('/')));
    return build::steamStoreAssetsBase() + QStringLiteral("/store_item_assets/") + path;
}

QString fallbackStoreHeaderUrl(int appId)
{
    return build::steamStoreAssetsBase() + QStringLiteral("/store_item_assets/") + QStringLiteral("steam/apps/")
        + QString::number(appId) + QStringLiteral("/header.jpg");
}

} // namespace kestrovin
