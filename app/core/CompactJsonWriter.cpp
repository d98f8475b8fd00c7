#include "app/core/CompactJsonWriter.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace kestrovin {

namespace {

// True for the ASCII characters that go into a JSON string as they are.
constexpr bool isPlainAscii(char16_t c)
{
    return c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\';
}

void appendEscaped(QByteArray& out, char16_t c)
{
    static constexpr char hex[] = "0123456789abcdef";
    switch (c) {
    case u'"':
        out += "\\\"";
        break;
    case u'\\':
        out += "\\\\";
        break;
    case u'\b':
        out += "\\b";
        break;
    case u'\f':
        out += "\\f";
        break;
    case u'\n':
        out += "\\n";
        break;
    case u'\r':
        out += "\\r";
        break;
    case u'\t':
        out += "\\t";
        break;
    default: {
        const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]};
        out.append(escape, sizeof escape);
    }
    }
}

// Writes `text` (UTF-16 or Latin-1 units) as a quoted JSON string. Plain ASCII, the
// bulk of every text, is copied one unit per byte; `encodeRun` turns each run of units
// from 0x80 up into UTF-8.
template<typename Unit, typename EncodeRun>
void appendString(QByteArray& out, const Unit* p, qsizetype size, EncodeRun encodeRun)
{
    const Unit* const end = p + size;
    out += '"';
    while (p != end) {
        const Unit* run = p;
        while (p != end && isPlainAscii(*p))
            ++p;
        if (p != run) {
            const qsizetype at = out.size();
            out.resize(at + (p - run));
            char* to = out.data() + at;
            for (const Unit* c = run; c != p; ++c)
                *to++ = char(*c);
        }
        if (p == end)
            break;
        if (*p < 0x80) {
            appendEscaped(out, char16_t(*p++));
            continue;
        }
        run = p;
        while (p != end && *p >= 0x80)
            ++p;
        out += encodeRun(run, p - run);
    }
    out += '"';
}

} // namespace

CompactJsonWriter::CompactJsonWriter(qsizetype expectedSize)
{
    m_out.reserve(expectedSize);
}

void CompactJsonWriter::handOverPieces(qsizetype pieceSize, std::function<void(QByteArrayView)> takePiece)
{
    m_pieceSize = pieceSize;
    m_takePiece = std::move(takePiece);
    m_out.reserve(pieceSize * 2);
}

void CompactJsonWriter::handOverIfFull()
{
    if (m_takePiece && m_out.size() >= m_pieceSize) {
        m_takePiece(m_out);
        m_out.resize(0); // keeps the capacity for the next piece
    }
}

void CompactJsonWriter::beforeValue()
{
    handOverIfFull();
    if (m_needsComma)
        m_out += ',';
    m_needsComma = true;
}

void CompactJsonWriter::beginObject()
{
    beforeValue();
    m_out += '{';
    m_needsComma = false;
}

void CompactJsonWriter::endObject()
{
    m_out += '}';
    m_needsComma = true;
}

void CompactJsonWriter::beginArray()
{
    beforeValue();
    m_out += '[';
    m_needsComma = false;
}

void CompactJsonWriter::endArray()
{
    m_out += ']';
    m_needsComma = true;
}

void CompactJsonWriter::key(QLatin1StringView name)
{
    value(name);
    m_out += ':';
    m_needsComma = false;
}

void CompactJsonWriter::key(QStringView name)
{
    value(name);
    m_out += ':';
    m_needsComma = false;
}

void CompactJsonWriter::null()
{
    beforeValue();
    m_out += "null";
}

void CompactJsonWriter::value(bool flag)
{
    beforeValue();
    m_out += flag ? "true" : "false";
}

void CompactJsonWriter::value(qint64 integer)
{
    beforeValue();
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, integer);
    m_out.append(digits, written.ptr - digits);
}

void CompactJsonWriter::value(double number)
{
    if (!std::isfinite(number)) {
        null();
        return;
    }
    beforeValue();
    m_out += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
}

void CompactJsonWriter::value(QStringView text)
{
    beforeValue();
    writeString(text);
}

void CompactJsonWriter::value(QLatin1StringView text)
{
    beforeValue();
    writeString(text);
}

void CompactJsonWriter::writeString(QStringView text)
{
    // Everything from U+0080 up goes through Qt's encoder a run at a time, so a
    // surrogate pair is never split and a lone surrogate comes out as Qt writes it.
    appendString(m_out, text.utf16(), text.size(),
                 [](const char16_t* run, qsizetype size) { return QStringView(run, size).toUtf8(); });
}

void CompactJsonWriter::writeString(QLatin1StringView text)
{
    appendString(m_out, reinterpret_cast<const uchar*>(text.data()), text.size(),
                 [](const uchar* run, qsizetype size) {
                     return QString::fromLatin1(reinterpret_cast<const char*>(run), size).toUtf8();
                 });
}

} // namespace kestrovin
