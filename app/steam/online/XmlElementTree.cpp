/*
 * Builds a flat, read-only element tree and serves lookups on it. Nodes sit in one vector in
 * document order, so the root is always index 0, and they link through first-child, last-child and
 * next-sibling indices. Each node's attributes are one contiguous range of a shared vector, and
 * its text is a span of one string holding all character data. Readers build it by calling
 * openElement, addAttribute, appendText and closeElement in document order, with an open-element
 * stack. parse tries the fast subset reader and falls back on QXmlStreamReader.
 */
#include "app/steam/online/XmlElementTree.h"

#include "app/steam/online/XmlSubsetReader.h"

#include <QXmlStreamReader>

namespace kestrovin {

QString XmlElementTree::Element::name() const
{
    if (isNull())
        return {};
    return m_tree->m_names[m_tree->m_nodes[m_index].name].toString();
}

bool XmlElementTree::Element::hasAttribute(QStringView name) const
{
    return !isNull() && m_tree->findAttribute(m_index, name) != nullptr;
}

QString XmlElementTree::Element::attribute(QStringView name) const
{
    const Attribute* attribute = isNull() ? nullptr : m_tree->findAttribute(m_index, name);
    return attribute ? attribute->value : QString();
}

XmlElementTree::Element XmlElementTree::Element::firstChild(QStringView name) const
{
    if (isNull())
        return {};
    // Walks the sibling chain from the first child; -1 ends it.
    for (int child = m_tree->m_nodes[m_index].firstChild; child >= 0; child = m_tree->m_nodes[child].nextSibling) {
        if (m_tree->m_names[m_tree->m_nodes[child].name] == name)
            return Element(m_tree, child);
    }
    return {};
}

QList<XmlElementTree::Element> XmlElementTree::Element::children(QStringView name) const
{
    QList<Element> found;
    if (isNull())
        return found;
    for (int child = m_tree->m_nodes[m_index].firstChild; child >= 0; child = m_tree->m_nodes[child].nextSibling) {
        if (m_tree->m_names[m_tree->m_nodes[child].name] == name)
            found.append(Element(m_tree, child));
    }
    return found;
}

QString XmlElementTree::Element::wholeText() const
{
    if (isNull())
        return {};
    const Node& node = m_tree->m_nodes[m_index];
    // The span was opened before and closed after every descendant, so it includes their text: for
    // <a>x<b>y</b>z</a>, m_text is "xyz", a spans [0,3) and b spans [1,2).
    return m_tree->m_text.mid(node.textBegin, node.textEnd - node.textBegin);
}

const XmlElementTree::Attribute* XmlElementTree::findAttribute(int node, QStringView name) const
{
    const Node& element = m_nodes[node];
    // Attributes of one element are contiguous, so a linear scan of its range is enough.
    for (int i = element.firstAttribute; i < element.firstAttribute + element.attributeCount; ++i) {
        if (m_attributes[i].name == name)
            return &m_attributes[i];
    }
    return nullptr;
}

int XmlElementTree::nameIndex(QStringView name, bool inSource)
{
    // Pages use a handful of element names thousands of times: keep one copy of each.
    if (const auto known = m_nameIndex.constFind(name); known != m_nameIndex.constEnd())
        return *known;
    const int index = int(m_names.size());
    // A name not viewing m_source is copied into m_copiedNames, and the view is switched to that
    // copy, so both m_names and the hash key view storage the tree owns.
    if (!inSource) {
        m_copiedNames.push_back(name.toString());
        name = m_copiedNames.back();
    }
    m_names.push_back(name);
    m_nameIndex.insert(name, index);
    return index;
}

void XmlElementTree::openElement(QStringView name)
{
    addNode(nameIndex(name, false));
}

void XmlElementTree::openElementNamedInSource(QStringView name)
{
    addNode(nameIndex(name, true));
}

void XmlElementTree::addNode(int name)
{
    // The new node's index is the current count, which makes the first node opened the root.
    const int index = int(m_nodes.size());
    Node node;
    node.name = name;
    // The attribute range starts at the current end, so an element's attributes must all be added
    // before any child opens.
    node.firstAttribute = int(m_attributes.size());
    node.textBegin = m_text.size();
    m_nodes.push_back(node);
    // The new node is linked as the last child of the innermost open element; lastChild makes this
    // append constant-time.
    if (!m_open.empty()) {
        Node& parent = m_nodes[m_open.back()];
        if (parent.lastChild >= 0)
            m_nodes[parent.lastChild].nextSibling = index;
        else
            parent.firstChild = index;
        parent.lastChild = index;
    }
    m_open.push_back(index);
}

void XmlElementTree::addAttribute(QString name, QString value)
{
    m_attributes.push_back(Attribute{std::move(name), std::move(value)});
    // Attributes go to the innermost open element, which needs one to be open.
    ++m_nodes[m_open.back()].attributeCount;
}

void XmlElementTree::appendText(QStringView text)
{
    // Text before the root opens or after it closes is dropped.
    if (!m_open.empty())
        m_text += text;
}

void XmlElementTree::closeElement()
{
    // textEnd is set at close, after all descendants have appended their text.
    m_nodes[m_open.back()].textEnd = m_text.size();
    m_open.pop_back();
}

QString XmlElementTree::outline() const
{
    QString lines;
    // Preorder walk with an explicit stack, starting at the root at depth 0. Children are pushed
    // in reverse so the first child pops first.
    std::vector<std::pair<int, int>> pending{{0, 0}}; // node, depth
    while (!m_nodes.empty() && !pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        const Node& node = m_nodes[index];
        lines += QString(depth * 2, QLatin1Char(' '));
        lines += m_names[node.name];
        for (int i = node.firstAttribute; i < node.firstAttribute + node.attributeCount; ++i)
            lines += QStringLiteral(" %1=\"%2\"").arg(m_attributes[i].name, m_attributes[i].value);
        lines += QStringLiteral(" [%1,%2) ").arg(node.textBegin).arg(node.textEnd);
        // Text is percent-encoded, except spaces, so line ends inside it cannot break the
        // one-line-per-element layout.
        lines += m_text.mid(node.textBegin, node.textEnd - node.textBegin).toUtf8().toPercentEncoding(" ") + u'\n';
        std::vector<int> children;
        for (int child = node.firstChild; child >= 0; child = m_nodes[child].nextSibling)
            children.push_back(child);
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.emplace_back(*child, depth + 1);
    }
    return lines;
}

std::optional<XmlElementTree> XmlElementTree::parse(const QString& text, QString& error)
{
    // A text the subset reader gives up on is read again from scratch by the full reader, which
    // supplies the error message.
    if (std::optional<XmlElementTree> tree = XmlSubsetReader::read(text))
        return tree;
    return parseWithStreamReader(text, error);
}

std::optional<XmlElementTree> XmlElementTree::parseWithStreamReader(const QString& text, QString& error)
{
    XmlElementTree tree;
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        // Once raiseError is called, atEnd() turns true, so the loop stops at the first refused
        // token.
        case QXmlStreamReader::DTD:
            reader.raiseError(QStringLiteral("a document type declaration is not accepted"));
            break;
        case QXmlStreamReader::EntityReference:
            reader.raiseError(QStringLiteral("entity \"%1\" is not one of the standard entities").arg(reader.name()));
            break;
        case QXmlStreamReader::StartElement:
            tree.openElement(reader.name());
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                tree.addAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            break;
        case QXmlStreamReader::EndElement:
            tree.closeElement();
            break;
        case QXmlStreamReader::Characters:
            tree.appendText(reader.text());
            break;
        default:
            break;
        }
    }
    // Errors raised here and QXmlStreamReader's own parse errors both end up in `error`.
    if (reader.hasError()) {
        error = reader.errorString();
        return std::nullopt;
    }
    if (!tree.hasRoot()) {
        error = QStringLiteral("no root element");
        return std::nullopt;
    }
    return tree;
}

} // namespace kestrovin
