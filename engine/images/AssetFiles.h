#pragma once

#include <QString>
#include <QUrl>

namespace kestrovin {

// The folder of the program's assets: "assets" beside the program.
QString assetsFolder();

// The file of an asset named by its key, such as "assets/textures/grain-soft.png",
// below the folder that holds "assets". A key that is absolute or climbs out with ".."
// answers an empty text.
QString assetFilePath(const QString& key, const QString& programFolder = {});

// The address of an asset for ImageCache::load: "asset:" and the key.
QUrl assetUrl(const QString& key);

} // namespace kestrovin
