#include "app/sync/cache/Gzip.h"

#include "app/sync/cache/GzipWriter.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

namespace kestrovin {

namespace {

// Window bits 15 plus 16 ask zlib for the gzip wrapper instead of the zlib one.
constexpr int gzipWindowBits = 15 + 16;
// zlib counts in uInt; larger buffers go through in slices of this size.
constexpr qsizetype sliceLimit = qsizetype(std::numeric_limits<uInt>::max() / 2);

uInt sliceOf(qsizetype left)
{
    return uInt(std::min(left, sliceLimit));
}

struct Pumped {
    int status = Z_OK; // zlib's last answer
    qsizetype inputLeft = 0;
};

// Runs `step` (one deflate or inflate call on `stream`, told whether the input it
// sees is the last of it) until the stream ends or can go no further, growing `out`.
template<typename Step>
Pumped pump(z_stream& stream, const QByteArray& input, QByteArray& out, Step step)
{
    auto* next = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    Pumped pumped{Z_OK, input.size()};
    qsizetype written = 0;
    for (;;) {
        if (written == out.size())
            out.resize(out.size() * 2 + 256);
        stream.next_in = next;
        stream.avail_in = sliceOf(pumped.inputLeft);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        stream.avail_out = sliceOf(out.size() - written);
        const uInt inBefore = stream.avail_in;
        const uInt outBefore = stream.avail_out;
        pumped.status = step(pumped.inputLeft <= sliceLimit);
        next += inBefore - stream.avail_in;
        pumped.inputLeft -= inBefore - stream.avail_in;
        written += outBefore - stream.avail_out;
        const bool starved = pumped.status == Z_BUF_ERROR && pumped.inputLeft == 0 && stream.avail_out != 0;
        if (pumped.status == Z_STREAM_END || starved || (pumped.status != Z_OK && pumped.status != Z_BUF_ERROR))
            break;
    }
    out.truncate(written);
    return pumped;
}

} // namespace

QByteArray gzipCompress(const QByteArray& data, int level)
{
    GzipWriter writer(level);
    writer.write(data);
    return writer.finish();
}

std::optional<QByteArray> gzipDecompress(const QByteArray& compressed)
{
    z_stream stream{};
    // Gzip only: a bare zlib or raw deflate stream is not one of our files.
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK)
        return std::nullopt;
    QByteArray out(std::max<qsizetype>(compressed.size() * 4, 256), Qt::Uninitialized);
    const Pumped pumped = pump(stream, compressed, out, [&](bool) { return inflate(&stream, Z_NO_FLUSH); });
    inflateEnd(&stream);
    // Cut short, corrupt, a failed checksum, or bytes after the stream's end.
    if (pumped.status != Z_STREAM_END || pumped.inputLeft != 0)
        return std::nullopt;
    return out;
}

} // namespace kestrovin
