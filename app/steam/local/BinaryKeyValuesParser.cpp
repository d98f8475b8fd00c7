/*
 * Parses binary KeyValues by recursive descent. readBody reads a type byte, a zero-terminated key
 * and a value until the end byte, recursing through readValue for maps. m_tree gathers each
 * depth's entries, and finish returns them as that depth's map. Every read moves the shared m_pos
 * cursor, checks the bounds first and throws FormatError with the byte offset.
 */
#include "app/steam/local/BinaryKeyValuesParser.h"

#include "app/steam/local/BinaryKeyValuesTypes.h"
#include "app/steam/local/FormatError.h"
#include "app/steam/local/KeyValue.h"
#include "app/steam/local/KeyValueTreeBuilder.h"

#include <QtEndian>

#include <cstring>
#include <string_view>

namespace kestrovin {

namespace {

using namespace binaryKeyValues;

class BinaryKeyValuesReader {
public:
    explicit BinaryKeyValuesReader(const QByteArray& data)
        : m_data(reinterpret_cast<const unsigned char*>(data.constData())), m_size(data.size()), m_tree(data.size())
    {
    }

    // Reading the data as a body makes the root's name the first key. readBody returns at the
    // root's end byte, so trailing bytes are never looked at.
    KeyValueMap readRoot() { return readBody(0); }

private:
    [[noreturn]] static void fail(const QString& description, qsizetype offset)
    {
        throw FormatError(QStringLiteral("bvdf: %1 at byte %2").arg(description).arg(offset));
    }

    // Labels are built only when a read fails, so the common path copies no text.
    static QString valueLabel(const char* kind, const QString& key)
    {
        return QLatin1String(kind) + QStringLiteral(" value of \"") + key + QLatin1Char('"');
    }

    KeyValueMap readBody(int depth)
    {
        // The depth here is the new map's own depth. The offset lies just past the map's key,
        // where the scanner reports the same failure.
        if (depth > maxDepth)
            fail(QStringLiteral("nesting deeper than 64"), m_pos);
        while (m_pos < m_size) {
            const qsizetype typeOffset = m_pos;
            const unsigned char type = m_data[m_pos++];
            if (type == typeEnd)
                return m_tree.finish(depth);
            // The key is read before the value so that failure labels can name it.
            QString key = m_tree.keyFromUtf8(readZeroTerminated(nullptr, QString()));
            KeyValue value = readValue(type, typeOffset, key, depth);
            m_tree.add(depth, std::move(key), std::move(value));
        }
        // Reached when the bytes run out before an end byte, at any depth.
        fail(QStringLiteral("object not terminated"), m_pos);
    }

    KeyValue readValue(unsigned char type, qsizetype typeOffset, const QString& key, int depth)
    {
        switch (type) {
        case typeMap:
            return KeyValue(readBody(depth + 1));
        case typeString:
            return KeyValue::fromUtf8(readZeroTerminated("string", key));
        case typeInt32:
        // Pointer and colour values are read as signed 32-bit integers and widened to qint64.
        case typePointer:
        case typeColor:
            return KeyValue(qint64(qFromLittleEndian<qint32>(take(4, "int32", key))));
        case typeFloat32: {
            // memcpy reinterprets the bits as a float without breaking aliasing rules. The float
            // is then widened to double.
            const quint32 bits = qFromLittleEndian<quint32>(take(4, "float32", key));
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return KeyValue(double(value));
        }
        case typeWideString:
            return KeyValue(readWide(key));
        case typeUint64:
            // Values above the qint64 range wrap to negatives: 2^63 becomes -2^63.
            return KeyValue(qint64(qFromLittleEndian<quint64>(take(8, "uint64", key))));
        case typeInt64:
            return KeyValue(qFromLittleEndian<qint64>(take(8, "int64", key)));
        default:
            // The offset is that of the unknown type byte, not of its key.
            fail(QStringLiteral("unknown type %1").arg(int(type)), typeOffset);
        }
    }

    const unsigned char* take(qsizetype count, const char* kind, const QString& key)
    {
        // Comparing the remaining size avoids overflowing m_pos + count.
        if (m_size - m_pos < count)
            fail(QStringLiteral("truncated ") + valueLabel(kind, key), m_pos);
        const unsigned char* start = m_data + m_pos;
        m_pos += count;
        return start;
    }

    // The bytes up to the next zero byte, which is stepped over. kind null reads a key
    // (label "key"); otherwise a string value of that key.
    std::string_view readZeroTerminated(const char* kind, const QString& key)
    {
        const qsizetype start = m_pos;
        // At the end of the data the size is 0, so memchr finds nothing and the key counts as
        // unterminated.
        const void* zero = std::memchr(m_data + start, 0, size_t(m_size - start));
        if (!zero) {
            fail(QStringLiteral("unterminated ") + (kind ? valueLabel(kind, key) : QStringLiteral("key")), start);
        }
        const qsizetype length = static_cast<const unsigned char*>(zero) - (m_data + start);
        m_pos = start + length + 1;
        // The view points into the input; keys are decoded by m_tree right away.
        return std::string_view(reinterpret_cast<const char*>(m_data + start), size_t(length));
    }

    QString readWide(const QString& key)
    {
        const qsizetype start = m_pos;
        QString text;
        for (;;) {
            // A lone trailing byte also counts as unterminated, reported at the text's start.
            // Surrogate pairs are appended unit by unit, as QString stores them.
            if (m_size - m_pos < 2)
                fail(QStringLiteral("unterminated ") + valueLabel("widestring", key), start);
            const char16_t unit = qFromLittleEndian<quint16>(m_data + m_pos);
            m_pos += 2;
            if (unit == 0)
                return text;
            text += QChar(unit);
        }
    }

    const unsigned char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    KeyValueTreeBuilder m_tree;
};

} // namespace

KeyValueMap parseBinaryKeyValues(const QByteArray& data)
{
    // Each call uses a fresh reader, so nothing carries over between calls.
    return BinaryKeyValuesReader(data).readRoot();
}

} // namespace kestrovin
