#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <optional>
#include <vector>

namespace kestrovin {

// A small read-only element tree of an XML text, built with QXmlStreamReader. A document
// type declaration is refused (so no entity is ever declared or expanded); only the five
// standard entities and character references are read.
class XmlElementTree {
public:
    // A handle on one element of a tree; null when no element was found.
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

    Element root() const { return Element(this, 0); }

private:
    struct Node {
        QString name;
        QXmlStreamAttributes attributes;
        std::vector<int> children;
        qsizetype textBegin = 0;
        qsizetype textEnd = 0;
    };

    QString internedName(QStringView name);

    std::vector<Node> m_nodes;
    std::vector<QString> m_names;
    QString m_text; // every piece of character data, in document order
};

} // namespace kestrovin
