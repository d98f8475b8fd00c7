#include "app/steam/online/XmlSubsetReader.h"

namespace kestrovin {

namespace {

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isNameStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isNameChar(char16_t c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// A character XML allows in a document, by code point.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// A character that needs no check of its own: allowed everywhere and not half of a pair.
bool isPlain(char16_t c)
{
    return c >= 0x20 && c < 0xD800;
}

int digitValue(char16_t c, int base)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// An element's attributes are checked for a repeated name in order up to this many, and
// by hash beyond, so that an element with thousands of them still reads in linear time.
constexpr int attributesSearchedInOrder = 16;

} // namespace

XmlSubsetReader::XmlSubsetReader(const QString& text)
{
    // The tree shares the text, so its element names can stay views into it.
    m_tree.m_source = text;
    const QStringView source(m_tree.m_source);
    m_pos = source.utf16();
    m_end = m_pos + source.size();
    // The decoded text is never longer than the source.
    m_tree.m_text.reserve(text.size());
}

std::optional<XmlElementTree> XmlSubsetReader::read(const QString& text)
{
    XmlSubsetReader reader(text);
    if (!reader.document())
        return std::nullopt;
    return std::move(reader.m_tree);
}

bool XmlSubsetReader::lookingAt(QLatin1String literal) const
{
    if (m_end - m_pos < literal.size())
        return false;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (m_pos[i] != literal.at(i).unicode())
            return false;
    }
    return true;
}

bool XmlSubsetReader::skipSpace()
{
    const char16_t* start = m_pos;
    while (m_pos < m_end && isSpace(*m_pos))
        ++m_pos;
    return m_pos != start;
}

// Steps over one character (a surrogate pair counts as one); false at the end of the text
// and at a character XML does not allow.
bool XmlSubsetReader::skipChar()
{
    if (m_pos >= m_end)
        return false;
    const char16_t c = *m_pos;
    if (QChar::isHighSurrogate(c)) {
        if (m_end - m_pos < 2 || !QChar::isLowSurrogate(m_pos[1]))
            return false;
        m_pos += 2;
        return true;
    }
    if (!isXmlChar(c))
        return false;
    ++m_pos;
    return true;
}

// Steps over characters up to the next `closer`; false when the text ends first or holds a
// character XML does not allow.
bool XmlSubsetReader::skipUntil(QLatin1String closer)
{
    const char16_t first = closer.at(0).unicode();
    for (;;) {
        while (m_pos < m_end && isPlain(*m_pos) && *m_pos != first)
            ++m_pos;
        if (lookingAt(closer))
            return true;
        if (!skipChar())
            return false;
    }
}

bool XmlSubsetReader::name(QStringView& found)
{
    const char16_t* start = m_pos;
    if (m_pos >= m_end || !isNameStart(*m_pos))
        return false;
    ++m_pos;
    while (m_pos < m_end && isNameChar(*m_pos))
        ++m_pos;
    // A prefix or a character outside ASCII is left to the full reader.
    if (m_pos < m_end && (*m_pos == u':' || *m_pos > 0x7F))
        return false;
    found = QStringView(start, m_pos);
    return true;
}

bool XmlSubsetReader::document()
{
    if (lookingAt(QLatin1String("<?xml")) && m_end - m_pos > 5 && isSpace(m_pos[5]) && !declaration())
        return false;
    if (!misc() || !lookingAt(QLatin1String("<")) || !startTag() || !content() || !misc())
        return false;
    return m_pos == m_end;
}

bool XmlSubsetReader::declaration()
{
    m_pos += 5;
    QStringView version;
    QStringView encoding;
    QStringView standalone;
    if (!pseudoAttribute(QLatin1String("version"), version) || version != QLatin1String("1.0"))
        return false;
    if (!pseudoAttribute(QLatin1String("encoding"), encoding)
        || (!encoding.isNull() && encoding.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) != 0))
        return false;
    if (!pseudoAttribute(QLatin1String("standalone"), standalone)
        || (!standalone.isNull() && standalone != QLatin1String("yes") && standalone != QLatin1String("no")))
        return false;
    skipSpace();
    if (!lookingAt(QLatin1String("?>")))
        return false;
    m_pos += 2;
    return true;
}

// One `name="value"` of the declaration, preceded by white space. When the next one has
// another name, nothing is read and `value` stays null; false when it is broken.
bool XmlSubsetReader::pseudoAttribute(QLatin1String name, QStringView& value)
{
    const char16_t* start = m_pos;
    if (!skipSpace() || !lookingAt(name)) {
        m_pos = start;
        return true;
    }
    m_pos += name.size();
    skipSpace();
    if (!lookingAt(QLatin1String("=")))
        return false;
    ++m_pos;
    skipSpace();
    if (m_pos >= m_end || (*m_pos != u'"' && *m_pos != u'\''))
        return false;
    const char16_t quote = *m_pos++;
    const char16_t* valueStart = m_pos;
    while (m_pos < m_end && *m_pos != quote && isNameChar(*m_pos))
        ++m_pos;
    if (m_pos >= m_end || *m_pos != quote)
        return false;
    value = QStringView(valueStart, m_pos);
    ++m_pos;
    return true;
}

// White space, comments and processing instructions outside the root element, up to
// anything else; false when one of them is broken.
bool XmlSubsetReader::misc()
{
    for (;;) {
        if (skipSpace())
            continue;
        if (lookingAt(QLatin1String("<!--"))) {
            if (!comment())
                return false;
        } else if (lookingAt(QLatin1String("<?"))) {
            if (!processingInstruction())
                return false;
        } else {
            return true;
        }
    }
}

bool XmlSubsetReader::content()
{
    while (!m_tree.m_open.empty()) {
        if (m_pos >= m_end)
            return false;
        bool understood = false;
        if (*m_pos == u'<') {
            if (lookingAt(QLatin1String("</")))
                understood = endTag();
            else if (lookingAt(QLatin1String("<!--")))
                understood = comment();
            else if (lookingAt(QLatin1String("<![CDATA[")))
                understood = cdata();
            else if (lookingAt(QLatin1String("<?")))
                understood = processingInstruction();
            else
                understood = startTag();
        } else if (*m_pos == u'&') {
            QString character;
            understood = reference(character);
            m_tree.appendText(character);
        } else {
            understood = text();
        }
        if (!understood)
            return false;
    }
    return true;
}

bool XmlSubsetReader::startTag()
{
    ++m_pos; // '<'
    QStringView elementName;
    if (!name(elementName))
        return false;
    m_tree.openElementNamedInSource(elementName);
    const int element = int(m_tree.m_nodes.size() - 1);
    for (;;) {
        const bool spaced = skipSpace();
        if (lookingAt(QLatin1String(">"))) {
            ++m_pos;
            return true;
        }
        if (lookingAt(QLatin1String("/>"))) {
            m_pos += 2;
            m_tree.closeElement();
            return true;
        }
        QStringView attributeName;
        if (!spaced || !name(attributeName) || attributeName == QLatin1String("xmlns") || isRepeated(element, attributeName))
            return false;
        skipSpace();
        if (!lookingAt(QLatin1String("=")))
            return false;
        ++m_pos;
        skipSpace();
        QString value;
        if (!attributeValue(value))
            return false;
        m_tree.addAttribute(attributeName.toString(), std::move(value));
    }
}

bool XmlSubsetReader::isRepeated(int element, QStringView attributeName)
{
    const XmlElementTree::Node& node = m_tree.m_nodes[size_t(element)];
    if (node.attributeCount < attributesSearchedInOrder)
        return m_tree.findAttribute(element, attributeName) != nullptr;
    if (node.attributeCount == attributesSearchedInOrder) {
        // The stored names' characters stay put while the attribute list grows.
        m_attributeNames.clear();
        for (int i = node.firstAttribute; i < node.firstAttribute + node.attributeCount; ++i)
            m_attributeNames.insert(QStringView(m_tree.m_attributes[size_t(i)].name));
    }
    if (m_attributeNames.contains(attributeName))
        return true;
    m_attributeNames.insert(attributeName);
    return false;
}

bool XmlSubsetReader::attributeValue(QString& value)
{
    if (m_pos >= m_end || (*m_pos != u'"' && *m_pos != u'\''))
        return false;
    const char16_t quote = *m_pos++;
    for (;;) {
        const char16_t* run = m_pos;
        while (m_pos < m_end && *m_pos != quote && *m_pos != u'&' && *m_pos != u'<' && !isSpace(*m_pos)) {
            if (!skipChar())
                return false;
        }
        value += QStringView(run, m_pos);
        if (m_pos >= m_end || *m_pos == u'<')
            return false;
        if (*m_pos == quote) {
            ++m_pos;
            return true;
        }
        if (*m_pos == u'&') {
            if (!reference(value))
                return false;
            continue;
        }
        // White space in a value reads as one space each; a "\r\n" line end is one.
        if (*m_pos == u'\r' && m_end - m_pos >= 2 && m_pos[1] == u'\n')
            ++m_pos;
        ++m_pos;
        value += u' ';
    }
}

bool XmlSubsetReader::text()
{
    const char16_t* start = m_pos;
    while (m_pos < m_end) {
        const char16_t c = *m_pos;
        if (isPlain(c) && c != u'<' && c != u'&' && c != u']') {
            ++m_pos;
            continue;
        }
        if (c == u'<' || c == u'&')
            break;
        if (lookingAt(QLatin1String("]]>")) || !skipChar())
            return false;
    }
    appendNormalised(start, m_pos);
    return true;
}

// Appends text to the tree with every line end ("\r\n" or a lone "\r") read as "\n".
void XmlSubsetReader::appendNormalised(const char16_t* begin, const char16_t* end)
{
    const char16_t* piece = begin;
    for (qsizetype at; (at = QStringView(piece, end).indexOf(u'\r')) >= 0;) {
        const char16_t* lineEnd = piece + at;
        m_tree.appendText(QStringView(piece, lineEnd));
        m_tree.appendText(u"\n");
        piece = lineEnd + 1 < end && lineEnd[1] == u'\n' ? lineEnd + 2 : lineEnd + 1;
    }
    m_tree.appendText(QStringView(piece, end));
}

bool XmlSubsetReader::reference(QString& out)
{
    ++m_pos; // '&'
    static const struct {
        QLatin1String name;
        char16_t character;
    } standard[] = {
        {QLatin1String("amp;"), u'&'},   {QLatin1String("lt;"), u'<'},    {QLatin1String("gt;"), u'>'},
        {QLatin1String("quot;"), u'"'}, {QLatin1String("apos;"), u'\''},
    };
    for (const auto& entity : standard) {
        if (lookingAt(entity.name)) {
            m_pos += entity.name.size();
            out += QChar(entity.character);
            return true;
        }
    }
    if (!lookingAt(QLatin1String("#")))
        return false;
    ++m_pos;
    int base = 10;
    if (lookingAt(QLatin1String("x"))) {
        base = 16;
        ++m_pos;
    }
    // Leading zeros and long forms are left to the full reader.
    const int maxDigits = base == 16 ? 6 : 7;
    char32_t code = 0;
    int digits = 0;
    for (; m_pos < m_end && digitValue(*m_pos, base) >= 0; ++m_pos, ++digits) {
        if (digits == maxDigits || (digits == 0 && *m_pos == u'0'))
            return false;
        code = code * base + char32_t(digitValue(*m_pos, base));
    }
    if (digits == 0 || !lookingAt(QLatin1String(";")) || !isXmlChar(code))
        return false;
    ++m_pos;
    const char32_t codes[] = {code};
    out += QString::fromUcs4(codes, 1);
    return true;
}

bool XmlSubsetReader::cdata()
{
    m_pos += 9; // "<![CDATA["
    const char16_t* start = m_pos;
    if (!skipUntil(QLatin1String("]]>")))
        return false;
    appendNormalised(start, m_pos);
    m_pos += 3;
    return true;
}

bool XmlSubsetReader::comment()
{
    m_pos += 4; // "<!--"
    if (!skipUntil(QLatin1String("--")) || !lookingAt(QLatin1String("-->")))
        return false;
    m_pos += 3;
    return true;
}

bool XmlSubsetReader::processingInstruction()
{
    m_pos += 2; // "<?"
    QStringView target;
    // Targets beginning with "xml" are reserved; the full reader judges them.
    if (!name(target) || target.left(3).compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
        return false;
    if (!skipSpace() && !lookingAt(QLatin1String("?>")))
        return false;
    if (!skipUntil(QLatin1String("?>")))
        return false;
    m_pos += 2;
    return true;
}

bool XmlSubsetReader::endTag()
{
    m_pos += 2; // "</"
    QStringView elementName;
    if (!name(elementName))
        return false;
    skipSpace();
    if (!lookingAt(QLatin1String(">")))
        return false;
    ++m_pos;
    if (m_tree.m_names[m_tree.m_nodes[m_tree.m_open.back()].name] != elementName)
        return false;
    m_tree.closeElement();
    return true;
}

} // namespace kestrovin
