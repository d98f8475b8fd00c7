#pragma once

#include "engine/http/HttpClientOptions.h"

#include <QString>
#include <QtGlobal>

#include <functional>

namespace kestrovin {

class ChannelRegistry;

inline HttpClientOptions imageDownloadOptions()
{
    HttpClientOptions options;
    options.responseType = HttpResponseType::bytes;
    options.bodyLimits.bytes = 10 * HttpBodyLimits::mebibyte;
    return options;
}

struct ImageCacheOptions {
    // Downloaded files and their index ("index.db") live here; made when missing.
    QString folder;
    // Decoded images kept in memory, in bytes of pixels.
    qint64 memoryBudgetBytes = 96 * 1024 * 1024;
    // Time limits of downloads, and their size limit: no image file is near 10 MiB.
    HttpClientOptions http = imageDownloadOptions();
    // The registry whose SQLite channel keeps the index; the installed one when null.
    ChannelRegistry* registry = nullptr;
    // The folder that holds "assets"; the program's folder when empty.
    QString programFolder;
    // Called on the decoding thread before each decode (lets tests see where decoding runs).
    std::function<void()> decodeProbe;
};

} // namespace kestrovin
