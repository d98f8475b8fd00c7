/*
 * Parses a snapshot cache text by matching, byte for byte, the exact form the writer produces,
 * with one cursor moving from start to end. read() makes a reader, asks snapshot() for the whole
 * object, and accepts the result only when the cursor lands exactly on the end. snapshot(),
 * achievement() and completionProof() chain fixed member-name literals with the token readers
 * string(), integer() and boolean(), which all advance the shared cursor m_at. Any mismatch
 * returns none at once and leaves the cursor mid-text, so a reader is used for one text and then
 * dropped.
 */
#include "app/sync/cache/CanonicalSnapshotReader.h"

#include <QStringDecoder>

#include <cstring>
#include <limits>

namespace kestrovin {

namespace {

// Past this the general reader's own size limits could come into play; texts that
// large are left to it.
constexpr qsizetype largestText = qsizetype(64) << 20;
// At most 15 digits, so every integer is exact as the double the general reader makes.
constexpr int maxDigits = 15;
constexpr char byteOrderMark[] = "\xef\xbb\xbf";

// Value of one hex digit in either case, or -1 for any other byte, which the caller takes as a
// refusal.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

CanonicalSnapshotReader::CanonicalSnapshotReader(QByteArrayView text)
    : m_at(text.data())
    , m_end(text.data() + text.size())
{
}

std::optional<GameSnapshot> CanonicalSnapshotReader::read(QByteArrayView text)
{
    if (text.size() > largestText)
        return std::nullopt;
    CanonicalSnapshotReader reader(text);
    std::optional<GameSnapshot> snapshot = reader.snapshot();
    // Bytes after the closing brace, even whitespace, make the whole text a refusal, since the
    // writer emits none.
    if (!snapshot || reader.m_at != reader.m_end)
        return std::nullopt;
    return snapshot;
}

bool CanonicalSnapshotReader::literal(QByteArrayView expected)
{
    // The remaining length is checked first, so memcmp never reads past m_end. On a mismatch the
    // cursor does not move, so a caller can try another literal at the same spot; the optional
    // members and "null" rely on this.
    if (m_end - m_at < expected.size() || std::memcmp(m_at, expected.data(), size_t(expected.size())) != 0)
        return false;
    m_at += expected.size();
    return true;
}

std::optional<GameSnapshot> CanonicalSnapshotReader::snapshot()
{
    GameSnapshot snapshot;
    // The envelope's version and the appId must come first, in this order and with no spaces. Any
    // other order or spacing gives none, and the general reader takes over.
    if (!literal("{\"ver\":2,\"appId\":"))
        return std::nullopt;
    const auto appId = integer(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!appId || !literal(",\"gameName\":"))
        return std::nullopt;
    snapshot.appId = int(*appId);
    auto gameName = string();
    if (!gameName || !literal(",\"achievements\":["))
        return std::nullopt;
    snapshot.gameName = std::move(*gameName);
    // A "]" right away means an empty list. Otherwise items are read for as long as a comma
    // follows, so a trailing comma makes achievement() fail on the next byte.
    if (!literal("]")) {
        do {
            auto achievement = this->achievement();
            if (!achievement)
                return std::nullopt;
            snapshot.achievements.append(std::move(*achievement));
        } while (literal(","));
        if (!literal("]"))
            return std::nullopt;
    }
    if (!literal(",\"updatedAt\":"))
        return std::nullopt;
    const auto updatedAt = integer(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    if (!updatedAt || !literal(",\"source\":"))
        return std::nullopt;
    snapshot.updatedAt = *updatedAt;
    auto source = string();
    if (!source || !literal(",\"ownerSteamId\":"))
        return std::nullopt;
    snapshot.source = std::move(*source);
    // Either the literal null, which leaves the optional empty, or a string. The completion below
    // follows the same pattern.
    if (!literal("null")) {
        snapshot.ownerSteamId = string();
        if (!snapshot.ownerSteamId)
            return std::nullopt;
    }
    if (!literal(",\"completion\":"))
        return std::nullopt;
    if (!literal("null")) {
        snapshot.completion = completionProof();
        if (!snapshot.completion)
            return std::nullopt;
    }
    if (!literal("}"))
        return std::nullopt;
    return snapshot;
}

std::optional<Achievement> CanonicalSnapshotReader::achievement()
{
    Achievement achievement;
    if (!literal("{\"apiName\":"))
        return std::nullopt;
    auto apiName = string();
    if (!apiName || !literal(",\"displayName\":"))
        return std::nullopt;
    achievement.apiName = std::move(*apiName);
    auto displayName = string();
    if (!displayName)
        return std::nullopt;
    achievement.displayName = std::move(*displayName);
    // The description, unlockTime and iconName members are optional. When their literal does not
    // match, the cursor stays where it is and the next required member is tried there.
    if (literal(",\"description\":")) {
        achievement.description = string();
        if (!achievement.description)
            return std::nullopt;
    }
    if (!literal(",\"hidden\":"))
        return std::nullopt;
    const auto hidden = boolean();
    if (!hidden || !literal(",\"unlocked\":"))
        return std::nullopt;
    achievement.hidden = *hidden;
    const auto unlocked = boolean();
    if (!unlocked)
        return std::nullopt;
    achievement.unlocked = *unlocked;
    if (literal(",\"unlockTime\":")) {
        achievement.unlockTime = integer(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
        if (!achievement.unlockTime)
            return std::nullopt;
    }
    if (literal(",\"iconName\":")) {
        achievement.iconName = string();
        if (!achievement.iconName)
            return std::nullopt;
    }
    if (!literal("}"))
        return std::nullopt;
    return achievement;
}

std::optional<CompletionProof> CanonicalSnapshotReader::completionProof()
{
    if (!literal("{\"verifiedAt\":"))
        return std::nullopt;
    const auto verifiedAt = integer(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    if (!verifiedAt || !literal(",\"totalSeen\":"))
        return std::nullopt;
    const auto totalSeen = integer(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!totalSeen || !literal("}"))
        return std::nullopt;
    return CompletionProof{*verifiedAt, int(*totalSeen)};
}

std::optional<bool> CanonicalSnapshotReader::boolean()
{
    if (literal("true"))
        return true;
    if (literal("false"))
        return false;
    return std::nullopt;
}

std::optional<qint64> CanonicalSnapshotReader::integer(qint64 min, qint64 max)
{
    // As QByteArray::number writes: an optional minus, then digits without a leading
    // zero (a lone "0" aside, and never "-0").
    const bool negative = literal("-");
    const char* const digits = m_at;
    qint64 value = 0;
    // The loop stops after maxDigits + 1 digits, which is enough to see that a number is too long
    // without letting value overflow. For example, "1234567890123456" stops at 16 digits and is
    // then refused.
    while (m_at != m_end && *m_at >= '0' && *m_at <= '9' && m_at - digits < maxDigits + 1) {
        value = value * 10 + (*m_at - '0');
        ++m_at;
    }
    const qsizetype count = m_at - digits;
    // This refuses no digits, more than 15 digits, and leading zeros: "007" and "-0" give none,
    // while a lone "0" is accepted.
    if (count == 0 || count > maxDigits || (digits[0] == '0' && (count > 1 || negative)))
        return std::nullopt;
    // A fraction or an exponent is not an integer as this app writes one.
    if (m_at != m_end && (*m_at == '.' || *m_at == 'e' || *m_at == 'E' || (*m_at >= '0' && *m_at <= '9')))
        return std::nullopt;
    if (negative)
        value = -value;
    // The value must lie within the caller's bounds; an appId, for example, must fit an int. With
    // at most 15 digits, the negation above cannot overflow.
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<QString> CanonicalSnapshotReader::string()
{
    if (!literal("\""))
        return std::nullopt;
    // The common case: plain ASCII up to the closing quote, taken over as it is.
    const char* const start = m_at;
    while (m_at != m_end) {
        const auto c = static_cast<unsigned char>(*m_at);
        // Control bytes, non-ASCII bytes, the quote and the backslash end the fast scan. The quote
        // ends the string, and the others need the slower path below.
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
            break;
        ++m_at;
    }
    // Running out of text before a closing quote means the string never ends.
    if (m_at == m_end)
        return std::nullopt;
    if (*m_at == '"') {
        // Only bytes from 0x20 to 0x7F got here, so Latin-1 decoding gives the same characters
        // UTF-8 would.
        QString text = QString::fromLatin1(start, m_at - start);
        ++m_at;
        return text;
    }
    // Escapes or bytes from 0x80 up: gather the UTF-8 bytes, then decode them strictly,
    // as the general reader would refuse malformed UTF-8.
    QByteArray utf8(start, m_at - start);
    while (m_at != m_end && *m_at != '"') {
        const auto c = static_cast<unsigned char>(*m_at);
        // A raw control byte inside a string is not valid JSON.
        if (c < 0x20)
            return std::nullopt;
        if (c != '\\') {
            utf8 += char(c);
            ++m_at;
            continue;
        }
        // A backslash needs at least one byte after it.
        if (m_end - m_at < 2)
            return std::nullopt;
        const char escaped = m_at[1];
        m_at += 2;
        switch (escaped) {
        case '"':
            utf8 += '"';
            break;
        case '\\':
            utf8 += '\\';
            break;
        case 'b':
            utf8 += '\b';
            break;
        case 'f':
            utf8 += '\f';
            break;
        case 'n':
            utf8 += '\n';
            break;
        case 'r':
            utf8 += '\r';
            break;
        case 't':
            utf8 += '\t';
            break;
        case 'u': {
            // Only the "\u00XX" form the writer uses for control characters.
            if (m_end - m_at < 4 || m_at[0] != '0' || m_at[1] != '0')
                return std::nullopt;
            const int high = hexValue(m_at[2]);
            const int low = hexValue(m_at[3]);
            if (high < 0 || low < 0 || high > 7)
                return std::nullopt;
            utf8 += char(high * 16 + low);
            m_at += 4;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    // No closing quote was found before the end.
    if (m_at == m_end)
        return std::nullopt;
    ++m_at;
    // Qt's JSON reader drops a byte order mark inside a text; rare enough to leave to it.
    if (utf8.contains(byteOrderMark))
        return std::nullopt;
    // Stateless, so each call decodes on its own. hasError reports any malformed sequence, such as
    // a lead byte with no continuation byte at the end.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(utf8);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace kestrovin
