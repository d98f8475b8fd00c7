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

bool isStoreAssetFormatUsable(const QString& assetUrlFormat)
{
    if (assetUrlFormat.size() > longestStoreAssetFormat)
        return false;
    qsizetype pathEnd = 0;
    while (pathEnd < assetUrlFormat.size() && assetUrlFormat.at(pathEnd) != u'?' && assetUrlFormat.at(pathEnd) != u'#')
        ++pathEnd;
    QString path = assetUrlFormat.left(pathEnd);
    if (!path.contains(QStringLiteral("${FILENAME}")))
        return false;
    // A server may take "%2e" for a dot, "%2f" or "\" for a separator, and may decode more
    // than once: the path is judged by what it comes to in the end.
    for (int round = 0; round < 4 && path.contains(QLatin1Char('%')); ++round)
        path = QUrl::fromPercentEncoding(path.toUtf8());
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

QString storeImageUrl(const QString& assetUrlFormat, const QString& fileName)
{
    if (!isStoreAssetFormatUsable(assetUrlFormat))
        return QString();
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
