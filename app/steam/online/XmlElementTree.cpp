#include "app/steam/online/XmlElementTree.h"

#include <QXmlStreamReader>

namespace kestrovin {

QString XmlElementTree::Element::name() const
{
    return m_tree->m_nodes[m_index].name;
}

bool XmlElementTree::Element::hasAttribute(QStringView name) const
{
    return m_tree->m_nodes[m_index].attributes.hasAttribute(name.toString());
}

QString XmlElementTree::Element::attribute(QStringView name) const
{
    return m_tree->m_nodes[m_index].attributes.value(name.toString()).toString();
}

XmlElementTree::Element XmlElementTree::Element::firstChild(QStringView name) const
{
    for (const int child : m_tree->m_nodes[m_index].children) {
        if (m_tree->m_nodes[child].name == name)
            return Element(m_tree, child);
    }
    return {};
}

QList<XmlElementTree::Element> XmlElementTree::Element::children(QStringView name) const
{
    QList<Element> found;
    for (const int child : m_tree->m_nodes[m_index].children) {
        if (m_tree->m_nodes[child].name == name)
            found.append(Element(m_tree, child));
    }
    return found;
}

QString XmlElementTree::Element::wholeText() const
{
    const Node& node = m_tree->m_nodes[m_index];
    return m_tree->m_text.mid(node.textBegin, node.textEnd - node.textBegin);
}

QString XmlElementTree::internedName(QStringView name)
{
    // Pages use a handful of element names thousands of times: share one copy of each.
    for (const QString& known : m_names) {
        if (known == name)
            return known;
    }
    m_names.push_back(name.toString());
    return m_names.back();
}

std::optional<XmlElementTree> XmlElementTree::parse(const QString& text, QString& error)
{
    XmlElementTree tree;
    std::vector<int> open;
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            reader.raiseError(QStringLiteral("a document type declaration is not accepted"));
            break;
        case QXmlStreamReader::EntityReference:
            reader.raiseError(QStringLiteral("entity \"%1\" is not one of the standard entities").arg(reader.name()));
            break;
        case QXmlStreamReader::StartElement: {
            const int index = int(tree.m_nodes.size());
            if (!open.empty())
                tree.m_nodes[open.back()].children.push_back(index);
            Node node;
            node.name = tree.internedName(reader.name());
            if (QXmlStreamAttributes attributes = reader.attributes(); !attributes.isEmpty())
                node.attributes = std::move(attributes);
            node.textBegin = tree.m_text.size();
            tree.m_nodes.push_back(std::move(node));
            open.push_back(index);
            break;
        }
        case QXmlStreamReader::EndElement:
            tree.m_nodes[open.back()].textEnd = tree.m_text.size();
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty())
                tree.m_text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        error = reader.errorString();
        return std::nullopt;
    }
    if (tree.m_nodes.empty()) {
        error = QStringLiteral("no root element");
        return std::nullopt;
    }
    return tree;
}

} // namespace kestrovin
