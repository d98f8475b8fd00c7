#pragma once

#include "app/steam/local/BinaryKeyValuesTypes.h"
#include "app/steam/local/FormatError.h"
#include "app/steam/local/KeyValueTreeBuilder.h"

#include <QByteArrayView>
#include <QString>

#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrovin {

// One pass over binary KeyValues that builds nothing: it walks the bytes exactly as
// parseBinaryKeyValues reads them and tells a visitor what it meets, with keys as views
// into the input. A file it accepts parses, and a file it rejects fails with the very
// message the parser gives, so a count taken here stands for a count taken on the tree.
//
// The visitor has
//     void enterMap(int depth, std::string_view key);  // a map under key opens at depth
//     void value(int depth, std::string_view key);     // any other value under key
//     void leaveMap(int depth);                        // the map open at depth + 1 ends
// where depth 0 is the body of the root. Throws FormatError; offsets count bytes.
template<typename Visitor>
class BinaryKeyValuesScanner {
public:
    BinaryKeyValuesScanner(QByteArrayView data, Visitor& visitor)
        : m_data(reinterpret_cast<const unsigned char*>(data.data())), m_size(data.size()), m_visitor(visitor)
    {
    }

    void scan()
    {
        int depth = 0;
        for (;;) {
            if (m_pos >= m_size)
                fail(QStringLiteral("object not terminated"), m_pos);
            const qsizetype typeOffset = m_pos;
            const unsigned char type = m_data[m_pos++];
            if (type == typeEnd) {
                if (depth == 0)
                    return;
                --depth;
                m_visitor.leaveMap(depth);
                continue;
            }
            const std::string_view key = zeroTerminated(nullptr, {});
            switch (type) {
            case typeMap:
                if (depth + 1 > maxDepth)
                    fail(QStringLiteral("nesting deeper than 64"), m_pos);
                m_visitor.enterMap(depth, key);
                ++depth;
                continue;
            case typeString:
                zeroTerminated("string", key);
                break;
            case typeInt32:
            case typePointer:
            case typeColor:
                skip(4, "int32", key);
                break;
            case typeFloat32:
                skip(4, "float32", key);
                break;
            case typeWideString:
                skipWide(key);
                break;
            case typeUint64:
                skip(8, "uint64", key);
                break;
            case typeInt64:
                skip(8, "int64", key);
                break;
            default:
                fail(QStringLiteral("unknown type %1").arg(int(type)), typeOffset);
            }
            m_visitor.value(depth, key);
        }
    }

private:
    static constexpr int maxDepth = binaryKeyValues::maxDepth;
    using enum binaryKeyValues::Type;

    [[noreturn]] static void fail(const QString& description, qsizetype offset)
    {
        throw FormatError(QStringLiteral("bvdf: %1 at byte %2").arg(description).arg(offset));
    }

    // The key is decoded only for the message of a failed read.
    static QString valueLabel(const char* kind, std::string_view key)
    {
        return QLatin1String(kind) + QStringLiteral(" value of \"")
               + KeyValueTreeBuilder::textFromUtf8(QByteArrayView(key.data(), qsizetype(key.size()))) + QLatin1Char('"');
    }

    // The offset of the next zero byte at or after from, or the size when there is none.
    // Most keys and values are short, where a call to memchr costs more than the search:
    // their first sixteen bytes are compared in place. Longer texts (descriptions in
    // thirty languages) go to memchr, which is faster per byte.
    qsizetype nextZero(qsizetype from) const
    {
        qsizetype at = from;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; m_size - at >= 16; at += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_data + at));
            if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zero)))
                return at + std::countr_zero(unsigned(mask));
        }
#endif
        while (at < m_size && m_data[at] != 0)
            ++at;
        return at;
    }

    // kind null reads a key; otherwise a string value of that key.
    std::string_view zeroTerminated(const char* kind, std::string_view key)
    {
        const qsizetype start = m_pos;
        const qsizetype zero = nextZero(start);
        if (zero >= m_size)
            fail(QStringLiteral("unterminated ") + (kind ? valueLabel(kind, key) : QStringLiteral("key")), start);
        m_pos = zero + 1;
        return std::string_view(reinterpret_cast<const char*>(m_data + start), size_t(zero - start));
    }

    void skip(qsizetype count, const char* kind, std::string_view key)
    {
        if (m_size - m_pos < count)
            fail(QStringLiteral("truncated ") + valueLabel(kind, key), m_pos);
        m_pos += count;
    }

    void skipWide(std::string_view key)
    {
        const qsizetype start = m_pos;
        for (;;) {
            if (m_size - m_pos < 2)
                fail(QStringLiteral("unterminated ") + valueLabel("widestring", key), start);
            const bool end = m_data[m_pos] == 0 && m_data[m_pos + 1] == 0;
            m_pos += 2;
            if (end)
                return;
        }
    }

    const unsigned char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    Visitor& m_visitor;
};

} // namespace kestrovin
