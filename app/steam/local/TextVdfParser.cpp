/*
 * Parses Valve's text key-value format into a KeyValueMap tree. TextVdfReader walks the input's
 * UTF-16 buffer once with a single cursor, m_pos. readBlock recurses for each block opened by '{'
 * and passes every entry to a KeyValueTreeBuilder together with its depth, then asks the builder
 * for the finished map of that depth. Errors are thrown as FormatError with the offset where they
 * were found. tryParseTextVdf turns them into a logged warning and no result.
 */
#include "app/steam/local/TextVdfParser.h"

#include "app/core/AppLog.h"
#include "app/steam/local/FormatError.h"
#include "app/steam/local/KeyValue.h"
#include "app/steam/local/KeyValueTreeBuilder.h"

namespace kestrovin {

namespace {

constexpr int maxDepth = 64;

class TextVdfReader {
public:
    // The reader keeps a pointer into text's buffer, so text must outlive the reader.
    explicit TextVdfReader(const QString& text) : m_data(text.constData()), m_size(text.size()), m_tree(text.size()) {}

    // The root is read as unnested, so the end of input ends it, and a stray '}' at top level is
    // dropped like any other unquoted character.
    KeyValueMap readRoot() { return readBlock(false, 0); }

private:
    [[noreturn]] static void fail(const char* description, qsizetype offset)
    {
        throw FormatError(QStringLiteral("vdf: %1 at offset %2").arg(QLatin1String(description)).arg(offset));
    }

    char16_t at(qsizetype offset) const { return m_data[offset].unicode(); }

    void skipBlanks()
    {
        while (m_pos < m_size) {
            const char16_t c = at(m_pos);
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
                ++m_pos;
            } else if (c == u'/' && m_pos + 1 < m_size && at(m_pos + 1) == u'/') {
                // The line feed that ends the comment is skipped as a blank on the next turn.
                m_pos += 2;
                while (m_pos < m_size && at(m_pos) != u'\n')
                    ++m_pos;
            } else {
                return;
            }
        }
    }

    KeyValueMap readBlock(bool nested, int depth)
    {
        // Depth 0 is the root, so up to 64 nested blocks are accepted and the next one throws.
        // This bounds the recursion, so deeply nested input cannot exhaust the stack.
        if (depth > maxDepth)
            fail("nesting deeper than 64", m_pos);
        const qsizetype start = m_pos;
        for (;;) {
            skipBlanks();
            if (m_pos >= m_size)
                break;
            const char16_t c = at(m_pos);
            if (nested && c == u'}') {
                ++m_pos;
                // The closing brace is consumed before the builder hands back this depth's map.
                return m_tree.finish(depth);
            }
            // Unquoted words, "[$OSX]" conditions and stray braces are dropped a character at a time.
            if (c != u'"') {
                ++m_pos;
                continue;
            }
            QString key = readQuoted(Role::key);
            skipBlanks();
            // A key followed by '{' opens a block, and blanks and comments may sit between the key
            // and the brace.
            if (m_pos < m_size && at(m_pos) == u'{') {
                ++m_pos;
                KeyValueMap child = readBlock(true, depth + 1);
                m_tree.add(depth, std::move(key), KeyValue(std::move(child)));
                continue;
            }
            // A key with no value is dropped; whatever follows is met by the loop as it is.
            if (m_pos >= m_size || at(m_pos) != u'"')
                continue;
            QString value = readQuoted(Role::value);
            m_tree.add(depth, std::move(key), KeyValue(std::move(value)));
        }
        // Input that ends inside a block is an error, reported at the block's first position, just
        // after its '{'.
        if (nested)
            fail("unclosed block", start);
        return m_tree.finish(depth);
    }

    // Keys repeat across a file, so a plain key comes from the builder's shared keys.
    enum class Role { key, value };

    QString readQuoted(Role role)
    {
        const qsizetype open = m_pos;
        ++m_pos;
        const qsizetype begin = m_pos;
        // Most strings hold no escape: take them in one piece.
        while (m_pos < m_size) {
            const char16_t c = at(m_pos);
            if (c == u'"') {
                const QStringView plain(m_data + begin, m_pos - begin);
                ++m_pos;
                return role == Role::key ? m_tree.keyFromUtf16(plain) : plain.toString();
            }
            if (c == u'\\')
                break;
            ++m_pos;
        }
        // The scan stops either at a backslash or at the end of input, and only the end of input
        // is an error.
        if (m_pos >= m_size)
            fail("unterminated quoted string", open);

        // The prefix that has no escape is copied once, and the rest is built one character at a
        // time.
        QString text(m_data + begin, m_pos - begin);
        while (m_pos < m_size) {
            const char16_t c = at(m_pos);
            if (c == u'"') {
                ++m_pos;
                return text;
            }
            if (c == u'\\') {
                if (m_pos + 1 >= m_size)
                    fail("escape at end of input", m_pos);
                const char16_t escaped = at(m_pos + 1);
                // Only \n and \t are translated; any other escaped character, such as a quote or a
                // backslash, stands for itself.
                if (escaped == u'n')
                    text += QChar(u'\n');
                else if (escaped == u't')
                    text += QChar(u'\t');
                else
                    text += m_data[m_pos + 1];
                m_pos += 2;
                continue;
            }
            text += m_data[m_pos];
            ++m_pos;
        }
        fail("unterminated quoted string", open);
    }

    const QChar* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    KeyValueTreeBuilder m_tree;
};

} // namespace

KeyValueMap parseTextVdf(const QString& text)
{
    // A fresh reader for each call keeps parsing free of shared state.
    return TextVdfReader(text).readRoot();
}

std::optional<KeyValueMap> tryParseTextVdf(const QString& label, const QString& text)
{
    try {
        return parseTextVdf(text);
    } catch (const FormatError& error) {
        // Only FormatError is caught, so any other exception still reaches the caller.
        logWarning(QStringLiteral("[steam] ") + label + QStringLiteral(" is not parseable (mid-write?): ")
                   + error.message());
        return std::nullopt;
    }
}

} // namespace kestrovin
