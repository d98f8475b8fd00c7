#pragma once

#include "app/steam/online/XmlElementTree.h"

#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

namespace kestrovin {

// A fast reader of the plain XML that Steam's Community pages are written in: an optional
// UTF-8 declaration, elements and attributes with ASCII names and no namespace prefixes, text,
// CDATA sections, comments, processing instructions, the five standard entities and character
// references. It gives up (answers absent) at anything else and at anything malformed, and
// never skips what it does not understand: XmlElementTree then reads the text again with
// QXmlStreamReader, which decides. Text is read as XML reads it: line ends become "\n", and
// white space in attribute values becomes spaces.
class XmlSubsetReader {
public:
    static std::optional<XmlElementTree> read(const QString& text);

private:
    explicit XmlSubsetReader(const QString& text);

    bool document();
    bool declaration();
    bool pseudoAttribute(QLatin1String name, QStringView& value);
    bool misc();
    bool content();
    bool startTag();
    bool endTag();
    // Whether the element already has an attribute of that name.
    bool isRepeated(int element, QStringView attributeName);
    bool attributeValue(QString& value);
    bool text();
    bool reference(QString& out);
    bool cdata();
    bool comment();
    bool processingInstruction();
    bool name(QStringView& found);
    bool skipChar();
    bool skipUntil(QLatin1String closer);
    bool skipSpace();
    bool lookingAt(QLatin1String literal) const;
    void appendNormalised(const char16_t* begin, const char16_t* end);

    const char16_t* m_pos;
    const char16_t* m_end;
    XmlElementTree m_tree;
    // The attribute names of the element being read, once it has many.
    QSet<QStringView> m_attributeNames;
};

} // namespace kestrovin
