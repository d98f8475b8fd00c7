#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace kestrovin {

// A small read-only element tree of an XML text. A document type declaration is refused (so
// no entity is ever declared or expanded); only the five standard entities and character
// references are read.
//
// Most pages are read by XmlSubsetReader, which understands only the plain XML that Steam
// writes and is several times faster than QXmlStreamReader; whatever it does not understand
// (including every malformed text) is read again by QXmlStreamReader, which decides and gives
// the error message. So both readers always agree on the answer.
class XmlElementTree {
public:
    // A handle on one element of a tree; null when no element was found. A null element
    // has no name, attributes, children or text.
    class Element {
    public:
        Element() = default;

        bool isNull() const { return m_tree == nullptr; }
        QString name() const;
        bool hasAttribute(QStringView name) const;
        QString attribute(QStringView name) const;
        // The first direct child element of that name, or a null element.
        Element firstChild(QStringView name) const;
        // Every direct child element of that name, in document order.
        QList<Element> children(QStringView name) const;
        // The text and character data of all descendants, joined without separator.
        QString wholeText() const;

    private:
        friend class XmlElementTree;
        Element(const XmlElementTree* tree, int index)
            : m_tree(tree)
            , m_index(index)
        {
        }

        const XmlElementTree* m_tree = nullptr;
        int m_index = -1;
    };

    // The tree of a well-formed document, or absent with the parser's message in `error`.
    static std::optional<XmlElementTree> parse(const QString& text, QString& error);
    // The same read done by QXmlStreamReader alone; parse() falls back on it.
    static std::optional<XmlElementTree> parseWithStreamReader(const QString& text, QString& error);

    Element root() const { return Element(this, 0); }

    // Every element with its attributes and the span of its text, one a line, for comparing trees.
    QString outline() const;

private:
    friend class XmlSubsetReader;

    struct Attribute {
        QString name;
        QString value;
    };
    struct Node {
        int name = -1; // index in m_names
        int firstChild = -1;
        int lastChild = -1;
        int nextSibling = -1;
        int firstAttribute = 0; // range in m_attributes
        int attributeCount = 0;
        qsizetype textBegin = 0;
        qsizetype textEnd = 0;
    };

    // Building steps, called by the readers in document order. A new name is copied into
    // the tree, unless it is a view into m_source, which the tree holds anyway.
    void openElement(QStringView name);
    void openElementNamedInSource(QStringView name);
    void addAttribute(QString name, QString value);
    void appendText(QStringView text);
    void closeElement();
    bool hasRoot() const { return !m_nodes.empty(); }

    int nameIndex(QStringView name, bool inSource);
    void addNode(int name);
    const Attribute* findAttribute(int node, QStringView name) const;

    std::vector<Node> m_nodes;
    // Every distinct element name, once, viewing either m_source or m_copiedNames: the
    // characters of a QString stay put while it is moved or shared, so the views stay good
    // in copies of the tree too.
    std::vector<QStringView> m_names;
    // Each name's place in m_names, so that a page of many distinct names still reads in
    // linear time.
    QHash<QStringView, int> m_nameIndex;
    QString m_source;                    // the text read, when the names view it
    std::vector<QString> m_copiedNames; // names that came from elsewhere
    std::vector<Attribute> m_attributes;
    std::vector<int> m_open; // elements not closed yet, innermost last
    QString m_text;          // every piece of character data inside the root, in document order
};

} // namespace kestrovin
