#include "app/content/SealedContent.h"

#include "app/content/ContentFormatError.h"
#include "app/core/JsonRead.h"

#include <zlib.h>

#include <algorithm>

namespace kestrovin {

namespace {

// RFC 1952: ID1 ID2 CM FLG MTIME(4) XFL OS, and an 8-byte trailer (CRC32, ISIZE).
constexpr qsizetype gzipHeaderSize = 10;
constexpr qsizetype gzipTrailerSize = 8;
constexpr unsigned char gzipId1 = 0x1f;
constexpr unsigned char gzipId2 = 0x8b;
constexpr unsigned char deflateMethod = 8;
constexpr unsigned char reservedFlags = 0xe0;
// Window bits 15 plus 16: a gzip wrapper only, no zlib or raw streams.
constexpr int gzipWindowBits = 15 + 16;
constexpr qsizetype chunkSize = 64 * 1024;

bool hasGzipHeader(const QByteArray& bytes, qsizetype at)
{
    if (bytes.size() - at < gzipHeaderSize + gzipTrailerSize)
        return false;
    const auto byte = [&](qsizetype offset) { return static_cast<unsigned char>(bytes[at + offset]); };
    return byte(0) == gzipId1 && byte(1) == gzipId2 && byte(2) == deflateMethod && (byte(3) & reservedFlags) == 0;
}

class Inflater {
public:
    Inflater()
    {
        if (inflateInit2(&m_stream, gzipWindowBits) != Z_OK)
            throw ContentFormatError(QStringLiteral("could not start inflating the sealed body"));
    }
    ~Inflater() { inflateEnd(&m_stream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    z_stream& stream() { return m_stream; }

private:
    z_stream m_stream{};
};

} // namespace

QString openSealedContent(const QByteArray& sealed, qsizetype limit)
{
    if (!hasGzipHeader(sealed, 0))
        throw ContentFormatError(QStringLiteral("the sealed body has no gzip header"));

    Inflater inflater;
    z_stream& stream = inflater.stream();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sealed.constData()));
    stream.avail_in = static_cast<uInt>(sealed.size());

    QByteArray opened;
    for (;;) {
        // One byte past the limit is enough to know the limit was passed.
        const qsizetype room = std::min(chunkSize, limit + 1 - opened.size());
        const qsizetype before = opened.size();
        opened.resize(before + room);
        stream.next_out = reinterpret_cast<Bytef*>(opened.data() + before);
        stream.avail_out = static_cast<uInt>(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        opened.resize(before + room - static_cast<qsizetype>(stream.avail_out));
        if (opened.size() > limit)
            throw ContentFormatError(QStringLiteral("the sealed body opens to more than %1 bytes").arg(limit));

        if (status == Z_STREAM_END) {
            // Concatenated gzip members are one body; anything else after a member is not.
            const qsizetype consumed = sealed.size() - static_cast<qsizetype>(stream.avail_in);
            if (stream.avail_in == 0)
                break;
            if (!hasGzipHeader(sealed, consumed))
                throw ContentFormatError(QStringLiteral("the sealed body has stray bytes after its end"));
            if (inflateReset(&stream) != Z_OK)
                throw ContentFormatError(QStringLiteral("could not restart inflating the sealed body"));
            continue;
        }
        if (status == Z_OK)
            continue;
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            throw ContentFormatError(QStringLiteral("the sealed body is cut short"));
        const QString reason = stream.msg ? QString::fromLatin1(stream.msg) : QStringLiteral("code %1").arg(status);
        throw ContentFormatError(QStringLiteral("the sealed body does not inflate: %1").arg(reason));
    }
    try {
        return json::decodeUtf8Strict(opened);
    } catch (const JsonFormatError&) {
        throw ContentFormatError(QStringLiteral("the sealed body is not UTF-8 text"));
    }
}

} // namespace kestrovin
