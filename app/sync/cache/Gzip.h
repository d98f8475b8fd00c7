#pragma once

#include <QByteArray>

#include <optional>

namespace kestrovin {

// One gzip stream (RFC 1952) as the gzip tool writes it: deflate at `level`, memory
// level 8, default strategy, 15-bit window. Not qCompress, whose zlib framing with a
// length prefix no other tool reads.
QByteArray gzipCompress(const QByteArray& data, int level = 6);

// The content of exactly one gzip stream; none when the bytes are not gzip, are cut
// short, fail their checksum or carry anything after the stream's end.
std::optional<QByteArray> gzipDecompress(const QByteArray& compressed);

} // namespace kestrovin
