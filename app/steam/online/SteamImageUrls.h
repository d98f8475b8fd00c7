#pragma once

#include <QString>

namespace kestrovin {

// Addresses of Steam's images, on the built-in CDN and store-assets bases.

// An achievement icon: "<cdn>/steamcommunity/public/images/apps/<appId>/<iconFileName>".
// The file name is used as given, also when empty.
QString steamCdnIconUrl(int appId, const QString& iconFileName);

// A store image: "<store-assets>/store_item_assets/" and the store's asset URL format
// with every "${FILENAME}" replaced by the file name.
QString storeImageUrl(const QString& assetUrlFormat, const QString& fileName);

// The header image of an app that the store did not describe.
QString fallbackStoreHeaderUrl(int appId);

} // namespace kestrovin
