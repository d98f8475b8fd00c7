#pragma once

#include <QString>

namespace kestrovin {

// Addresses of Steam's images, on the built-in CDN and store-assets bases.

// An achievement icon: "<cdn>/steamcommunity/public/images/apps/<appId>/<iconFileName>",
// the name percent-encoded as one path segment. A name that is not a plain file name
// (empty, ".", "..", or holding a separator or NUL) gives no URL: the empty text.
QString steamCdnIconUrl(int appId, const QString& iconFileName);
// The same on another CDN base.
QString steamCdnIconUrlOn(const QString& cdnBase, int appId, const QString& iconFileName);
// The folder of a game's achievement icons: "<cdn>/steamcommunity/public/images/apps/<appId>/".
QString steamCdnIconFolderUrl(int appId);

// A store image: "<store-assets>/store_item_assets/" and the store's asset URL format
// with every "${FILENAME}" replaced by the file name, each of its "/"-separated segments
// percent-encoded. A name with a segment that is not a plain file name (empty, ".",
// "..", or holding "\" or NUL) gives no URL: the empty text, as does a format that
// isStoreAssetFormatUsable refuses.
QString storeImageUrl(const QString& assetUrlFormat, const QString& fileName);

// Whether the store's asset URL format can address an image inside the store-assets
// folder: it is at most longestStoreAssetFormat characters long, and its path (what
// comes before "?" or "#") holds "${FILENAME}" and no "." or ".." segment, written
// plainly or percent-encoded. The query is the store's own ("?t=1700000000") and is kept
// as it is.
bool isStoreAssetFormatUsable(const QString& assetUrlFormat);
// Real formats are a few dozen characters; a longer one would send a request line of
// that size for every image of the app.
inline constexpr qsizetype longestStoreAssetFormat = 4096;

// The header image of an app that the store did not describe.
QString fallbackStoreHeaderUrl(int appId);

} // namespace kestrovin
