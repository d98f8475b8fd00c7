/*
 * Wraps zlib's deflate and inflate in the gzip framing for whole in-memory buffers. Both functions
 * hand zlib input and output in slices no larger than sliceLimit. They move their own cursors by
 * what zlib consumed and produced, and grow the output buffer when it fills. Compression throws on
 * setup or stream errors. Decompression answers none for anything that is not exactly one complete
 * gzip stream.
 */
#include "app/sync/Gzip.h"

#include <zlib.h>

#include <limits>
#include <new>
#include <stdexcept>

namespace kestrovin {

namespace {

// Window bits 15 plus 16 ask zlib for the gzip wrapper instead of the zlib one.
constexpr int gzipWindowBits = 15 + 16;
constexpr int memoryLevel = 8;
// zlib counts in uInt; larger inputs go through in slices of this size.
constexpr qsizetype sliceLimit = qsizetype(std::numeric_limits<uInt>::max() / 2);

// Clamps what is left so it fits zlib's uInt counters; with 10 bytes left it gives 10, and with
// more than sliceLimit it gives sliceLimit.
uInt sliceOf(qsizetype left)
{
    return uInt(std::min(left, sliceLimit));
}

} // namespace

QByteArray gzipCompress(const QByteArray& data, int level)
{
    z_stream stream{};
    const int init = deflateInit2(&stream, level, Z_DEFLATED, gzipWindowBits, memoryLevel, Z_DEFAULT_STRATEGY);
    if (init == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (init != Z_OK)
        throw std::invalid_argument("gzip: bad compression level");

    QByteArray out;
    // Sized up front to zlib's bound for the whole input; the growth at the top of the loop only
    // runs when the buffer is full before the stream has ended.
    out.resize(qsizetype(deflateBound(&stream, uLong(data.size()))));
    auto* input = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    qsizetype inputLeft = data.size();
    qsizetype written = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (written == out.size())
            out.resize(out.size() * 2 + 64);
        stream.next_in = input;
        stream.avail_in = sliceOf(inputLeft);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        stream.avail_out = sliceOf(out.size() - written);
        const uInt inBefore = stream.avail_in;
        const uInt outBefore = stream.avail_out;
        // Z_FINISH is asked for only once the rest of the input fits in one slice; earlier slices
        // use Z_NO_FLUSH so the stream is not closed early.
        const bool last = inputLeft <= sliceLimit;
        status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR) {
            deflateEnd(&stream);
            throw std::runtime_error("gzip: compression failed");
        }
        // zlib only lowers avail_in and avail_out, so the before-minus-after differences are
        // exactly the bytes consumed and produced in this call.
        input += inBefore - stream.avail_in;
        inputLeft -= inBefore - stream.avail_in;
        written += outBefore - stream.avail_out;
    }
    deflateEnd(&stream);
    // Drops the unused tail of the bound-sized buffer.
    out.truncate(written);
    return out;
}

std::optional<QByteArray> gzipDecompress(const QByteArray& compressed)
{
    z_stream stream{};
    // Gzip only: a bare zlib or raw deflate stream is not one of our files.
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK)
        return std::nullopt;

    QByteArray out;
    // Starts at four times the compressed size, at least 256 bytes: 100 compressed bytes get 400,
    // then 800 and 1600 as the buffer fills.
    out.resize(std::max<qsizetype>(compressed.size() * 4, 256));
    auto* input = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    qsizetype inputLeft = compressed.size();
    qsizetype written = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (written == out.size())
            out.resize(out.size() * 2);
        stream.next_in = input;
        stream.avail_in = sliceOf(inputLeft);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        stream.avail_out = sliceOf(out.size() - written);
        const uInt inBefore = stream.avail_in;
        const uInt outBefore = stream.avail_out;
        status = inflate(&stream, Z_NO_FLUSH);
        input += inBefore - stream.avail_in;
        inputLeft -= inBefore - stream.avail_in;
        written += outBefore - stream.avail_out;
        // Z_BUF_ERROR means zlib could make no progress. With input still left, the loop goes on
        // and grows the buffer when it is full. With no input left, the stream ended early and is
        // rejected.
        const bool stalled = status == Z_BUF_ERROR && inputLeft == 0;
        if (stalled || (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)) {
            inflateEnd(&stream);
            return std::nullopt; // cut short, corrupt, or a failed checksum
        }
    }
    inflateEnd(&stream);
    // Bytes after the end of the gzip stream, such as a second member or trailing data, reject the
    // whole input.
    if (inputLeft != 0)
        return std::nullopt;
    out.truncate(written);
    return out;
}

} // namespace kestrovin
