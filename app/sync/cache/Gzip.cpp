/*
 * Compresses a whole buffer in a single GzipWriter pass, and decompresses under the cache files'
 * rules of one member and a capped size.
 */
#include "app/sync/cache/Gzip.h"

#include "app/sync/cache/GzipWriter.h"

namespace kestrovin {

QByteArray gzipCompress(const QByteArray& data, int level)
{
    GzipWriter writer(level);
    writer.write(data);
    return writer.finish();
}

std::optional<QByteArray> gzipDecompress(const QByteArray& compressed)
{
    return readGzip(compressed, cacheFileGzipRules).bytes;
}

} // namespace kestrovin
