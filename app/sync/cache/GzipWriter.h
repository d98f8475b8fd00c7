#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <zlib.h>

namespace kestrovin {

// Compresses a text handed over in pieces into one gzip stream, as gzipCompress does
// for the whole text at once (deflate's output does not depend on how its input is
// split), so a large text never has to be held whole.
class GzipWriter {
public:
    // Memory level 8, default strategy, 15-bit window. Throws std::invalid_argument for
    // a bad level, std::bad_alloc when zlib has no memory.
    explicit GzipWriter(int level);
    ~GzipWriter();
    GzipWriter(const GzipWriter&) = delete;
    GzipWriter& operator=(const GzipWriter&) = delete;

    void write(QByteArrayView piece);
    // The whole stream; the writer takes no more pieces after it.
    QByteArray finish();

private:
    int deflateInto(QByteArrayView input, int flush);

    z_stream m_stream{};
    QByteArray m_out;
    qsizetype m_written = 0;
};

} // namespace kestrovin
