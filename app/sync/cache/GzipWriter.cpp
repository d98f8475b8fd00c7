#include "app/sync/cache/GzipWriter.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

namespace kestrovin {

namespace {

// Window bits 15 plus 16 ask zlib for the gzip wrapper instead of the zlib one.
constexpr int gzipWindowBits = 15 + 16;
constexpr int memoryLevel = 8;
// zlib counts in uInt; larger pieces go through in slices of this size.
constexpr qsizetype sliceLimit = qsizetype(std::numeric_limits<uInt>::max() / 2);

} // namespace

GzipWriter::GzipWriter(int level)
{
    const int init = deflateInit2(&m_stream, level, Z_DEFLATED, gzipWindowBits, memoryLevel, Z_DEFAULT_STRATEGY);
    if (init == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (init != Z_OK)
        throw std::invalid_argument("gzip: bad compression level");
}

GzipWriter::~GzipWriter()
{
    deflateEnd(&m_stream);
}

void GzipWriter::write(QByteArrayView piece)
{
    while (!piece.isEmpty()) {
        const QByteArrayView slice = piece.first(std::min(piece.size(), sliceLimit));
        if (deflateInto(slice, Z_NO_FLUSH) != Z_OK)
            throw std::runtime_error("gzip: compression failed");
        piece = piece.sliced(slice.size());
    }
}

QByteArray GzipWriter::finish()
{
    if (deflateInto({}, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("gzip: compression failed");
    m_out.truncate(m_written);
    return std::move(m_out);
}

int GzipWriter::deflateInto(QByteArrayView input, int flush)
{
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    m_stream.avail_in = uInt(input.size());
    for (;;) {
        if (m_written == m_out.size())
            m_out.resize(std::min(m_out.size() * 2 + qsizetype(deflateBound(&m_stream, m_stream.avail_in)), m_out.size() + sliceLimit));
        m_stream.next_out = reinterpret_cast<Bytef*>(m_out.data() + m_written);
        m_stream.avail_out = uInt(m_out.size() - m_written);
        const uInt outBefore = m_stream.avail_out;
        const int status = deflate(&m_stream, flush);
        m_written += outBefore - m_stream.avail_out;
        if (status == Z_STREAM_END)
            return status;
        if (status != Z_OK && status != Z_BUF_ERROR)
            return status;
        // Done with this input once zlib has taken all of it and left room unused.
        if (m_stream.avail_in == 0 && m_stream.avail_out != 0 && flush == Z_NO_FLUSH)
            return Z_OK;
    }
}

} // namespace kestrovin
