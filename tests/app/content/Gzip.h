#pragma once

#include "app/sync/cache/Gzip.h"

#include <QByteArray>

#include <zlib.h>

namespace kestrovin::test {

// One gzip member holding `plain`, as the content server seals a game's document.
inline QByteArray gzip(const QByteArray& plain)
{
    return gzipCompress(plain, Z_BEST_COMPRESSION);
}

} // namespace kestrovin::test
