#pragma once

#include "engine/http/HttpClientOptions.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace kestrovin {

class ChannelRegistry;
class ImageDownloads;

// The largest image file a download takes. Steam's largest artwork, the 3840 x 1240
// library hero, is a JPEG of 1 to 2.5 MB; a 600 x 900 capsule (1200 x 1800 at 2x) stays
// under 1 MB and an achievement icon is a few KB. 4 MiB leaves a hero room to grow,
// while six downloads to each of the two image servers hold at most 48 MiB of bodies
// however hostile the server.
inline constexpr qint64 imageBodyLimitBytes = 4 * HttpBodyLimits::mebibyte;

inline HttpClientOptions imageDownloadOptions()
{
    HttpClientOptions options;
    options.responseType = HttpResponseType::bytes;
    options.bodyLimits.bytes = imageBodyLimitBytes;
    return options;
}

struct ImageCacheOptions {
    // Downloaded files and their index ("index.db") live here; made when missing.
    QString folder;
    // Decoded images kept in memory, in bytes of pixels.
    qint64 memoryBudgetBytes = 96 * 1024 * 1024;
    // Time limits of each download, from the moment it starts, and its size limit.
    HttpClientOptions http = imageDownloadOptions();
    // The queues downloads go through; the process's shared set when null.
    std::shared_ptr<ImageDownloads> downloads;
    // The registry whose SQLite channel keeps the index; the installed one when null.
    ChannelRegistry* registry = nullptr;
    // The folder that holds "assets"; the program's folder when empty.
    QString programFolder;
    // Called on the decoding thread before each decode (lets tests see where decoding runs).
    std::function<void()> decodeProbe;
};

} // namespace kestrovin
