#pragma once

#include "app/core/GzipReader.h"

#include <QByteArray>

#include <optional>

namespace kestrovin {

// One gzip stream (RFC 1952) as the gzip tool writes it: deflate at `level`, memory
// level 8, default strategy, 15-bit window. Not qCompress, whose zlib framing with a
// length prefix no other tool reads.
QByteArray gzipCompress(const QByteArray& data, int level = 6);

// The app's cache files are one gzip member each; inflated, a file larger than this is
// damaged (no snapshot comes near it).
inline constexpr GzipRules cacheFileGzipRules{64 * 1024 * 1024, GzipMembers::one};

// The content of exactly one gzip stream; none when the bytes are not gzip, are cut
// short, fail their checksum, inflate past the cache files' limit or carry anything
// after the stream's end.
std::optional<QByteArray> gzipDecompress(const QByteArray& compressed);

} // namespace kestrovin
