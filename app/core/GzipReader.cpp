/*
 * Inflates a gzip body held in memory into a byte array, refusing it as soon as the output passes
 * the caller's limit. readGzip checks the fixed header itself, then drives zlib's inflate in a
 * loop. Each pass hands zlib input and output in slices its uInt counters can hold, and the output
 * buffer doubles, never past one byte beyond the limit. At each member's end the loop stops,
 * restarts zlib for a further member when the rules allow one, or refuses the trailing bytes.
 * Inflater pairs inflateInit2 with inflateEnd, so every early return frees zlib's state.
 */
#include "app/core/GzipReader.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace kestrovin {

namespace {

// RFC 1952: ID1 ID2 CM FLG MTIME(4) XFL OS, and an 8-byte trailer (CRC32, ISIZE).
constexpr qsizetype headerSize = 10;
constexpr qsizetype trailerSize = 8;
constexpr unsigned char id1 = 0x1f;
constexpr unsigned char id2 = 0x8b;
constexpr unsigned char deflateMethod = 8;
// Bits 5 to 7 of FLG are reserved by RFC 1952; a header with any of them set is not taken as gzip.
constexpr unsigned char reservedFlags = 0xe0;
// Window bits 15 plus 16 ask zlib for the gzip wrapper instead of the zlib one.
constexpr int gzipWindowBits = 15 + 16;
// zlib counts in uInt; larger buffers go through in slices of this size.
constexpr qsizetype sliceLimit = qsizetype(std::numeric_limits<uInt>::max() / 2);

// Takes the smaller of what is left and sliceLimit: 10 bytes left gives 10, while a larger
// remainder is fed over several inflate calls.
uInt sliceOf(qsizetype left)
{
    return uInt(std::min(left, sliceLimit));
}

bool hasHeaderAt(const QByteArray& bytes, qsizetype at)
{
    // Anything shorter than header plus trailer (18 bytes) cannot hold a whole member. Called at
    // offset 0 for the body and at `consumed` for a following member.
    if (bytes.size() - at < headerSize + trailerSize)
        return false;
    const auto byte = [&](qsizetype offset) { return static_cast<unsigned char>(bytes[at + offset]); };
    return byte(0) == id1 && byte(1) == id2 && byte(2) == deflateMethod && (byte(3) & reservedFlags) == 0;
}

GzipRead failed(GzipFault fault, QString zlibMessage = {})
{
    return GzipRead{std::nullopt, fault, std::move(zlibMessage)};
}

class Inflater {
public:
    // A failed init leaves m_started false, so the destructor never calls inflateEnd on a stream
    // zlib did not set up.
    Inflater() { m_started = inflateInit2(&m_stream, gzipWindowBits) == Z_OK; }
    ~Inflater()
    {
        if (m_started)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool started() const { return m_started; }
    z_stream& stream() { return m_stream; }

private:
    // Value-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream m_stream{};
    bool m_started = false;
};

} // namespace

GzipRead readGzip(const QByteArray& compressed, GzipRules rules)
{
    if (!hasHeaderAt(compressed, 0))
        return failed(GzipFault::noHeader);
    Inflater inflater;
    if (!inflater.started())
        return failed(GzipFault::corrupt, QStringLiteral("could not start inflating"));
    z_stream& stream = inflater.stream();

    // One byte past the limit is enough to know the limit was passed.
    const qsizetype room = rules.limit + 1;
    // Starts at four times the input, at least 256 bytes, capped at room. With a 100-byte input
    // and a limit of 1000, the buffer goes 400, then 800, then 1001.
    QByteArray out(std::min(room, std::max<qsizetype>(compressed.size() * 4, 256)), Qt::Uninitialized);
    qsizetype consumed = 0;
    qsizetype written = 0;
    for (;;) {
        // Grows only when full. It can never be full at room, because written would then exceed
        // the limit and the call would already have returned.
        if (written == out.size())
            out.resize(std::min(room, out.size() * 2));
        // Pointers are set again on every pass because resize may move the output buffer, and the
        // input is fed in slices from consumed.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData() + consumed));
        stream.avail_in = sliceOf(compressed.size() - consumed);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        stream.avail_out = sliceOf(out.size() - written);
        const uInt inBefore = stream.avail_in;
        const uInt outBefore = stream.avail_out;
        const int status = inflate(&stream, Z_NO_FLUSH);
        // Progress is measured by how far zlib lowered avail_in and avail_out during this call.
        consumed += inBefore - stream.avail_in;
        written += outBefore - stream.avail_out;
        if (written > rules.limit)
            return failed(GzipFault::tooLarge);

        if (status == Z_STREAM_END) {
            // Input that ends exactly at a member's end is the only normal finish.
            if (consumed == compressed.size())
                break;
            // Another member may follow where the rules allow it; nothing else may.
            if (rules.members == GzipMembers::one || !hasHeaderAt(compressed, consumed))
                return failed(GzipFault::strayBytes);
            // Reset keeps the gzip window bits, so zlib reads the next member's header itself.
            if (inflateReset(&stream) != Z_OK)
                return failed(GzipFault::corrupt, QStringLiteral("could not restart inflating"));
            continue;
        }
        const bool moreInput = stream.avail_in == 0 && consumed < compressed.size(); // the next slice
        // Z_BUF_ERROR only means no progress was possible. It is retried when the output is full,
        // since the next pass grows it, or when more input slices remain.
        if (status == Z_OK || (status == Z_BUF_ERROR && (stream.avail_out == 0 || moreInput)))
            continue;
        // All input was taken and zlib still wanted more, so the body ends mid-member.
        if (status == Z_BUF_ERROR && consumed == compressed.size())
            return failed(GzipFault::cutShort);
        return failed(GzipFault::corrupt,
                      stream.msg ? QString::fromLatin1(stream.msg) : QStringLiteral("code %1").arg(status));
    }
    out.truncate(written);
    // The fault field carries no meaning once bytes are present.
    return GzipRead{std::move(out), GzipFault::corrupt, {}};
}

} // namespace kestrovin
