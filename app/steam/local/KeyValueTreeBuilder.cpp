#include "app/steam/local/KeyValueTreeBuilder.h"

#include <utility>

namespace kestrovin {

namespace {
// Steam's files hold a few hundred distinct keys at most; a file of millions of unique
// keys stops being remembered here and simply decodes each key, as without the pool.
constexpr qsizetype maxPooledKeys = 8192;
// Room for the entries of most objects, so an object's first use of its depth's stack
// does not grow it one step at a time.
constexpr size_t typicalObjectSize = 16;
// Below this the pool and the stacks cost more than they save.
constexpr qsizetype leanInputSize = 64 * 1024;
}

KeyValueTreeBuilder::KeyValueTreeBuilder(qsizetype inputSize) : m_lean(inputSize >= leanInputSize)
{
    // Steam's text files nest about eight levels deep.
    if (!m_lean)
        m_openMaps.reserve(typicalObjectSize);
}

template<typename Pool, typename View, typename Decode>
QString KeyValueTreeBuilder::pooled(Pool& pool, View text, Decode decode)
{
    if (!m_lean)
        return decode(text);
    if (const auto known = pool.constFind(text); known != pool.constEnd())
        return *known;
    QString key = decode(text);
    if (pool.size() < maxPooledKeys)
        pool.insert(text, key);
    return key;
}

QString KeyValueTreeBuilder::textFromUtf8(QByteArrayView bytes)
{
    QString text = QString::fromUtf8(bytes);
    // fromUtf8 drops one leading byte order mark, as if the string were a whole file.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text.prepend(QChar(0xFEFF));
    return text;
}

QString KeyValueTreeBuilder::keyFromUtf8(std::string_view bytes)
{
    return pooled(m_utf8Keys, QByteArrayView(bytes.data(), qsizetype(bytes.size())), &textFromUtf8);
}

QString KeyValueTreeBuilder::keyFromUtf16(QStringView text)
{
    return pooled(m_utf16Keys, text, [](QStringView text) { return text.toString(); });
}

void KeyValueTreeBuilder::add(int depth, QString key, KeyValue value)
{
    if (!m_lean) {
        if (size_t(depth) >= m_openMaps.size())
            m_openMaps.resize(size_t(depth) + 1);
        m_openMaps[size_t(depth)].insert(std::move(key), std::move(value));
        return;
    }
    while (size_t(depth) >= m_open.size())
        m_open.emplace_back().reserve(typicalObjectSize);
    m_open[size_t(depth)].emplace_back(std::move(key), std::move(value));
}

KeyValueMap KeyValueTreeBuilder::finish(int depth)
{
    if (!m_lean)
        return size_t(depth) < m_openMaps.size() ? std::exchange(m_openMaps[size_t(depth)], KeyValueMap()) : KeyValueMap();
    KeyValueMap map;
    if (size_t(depth) >= m_open.size())
        return map;
    std::vector<KeyValueMap::Entry>& entries = m_open[size_t(depth)];
    map.reserve(qsizetype(entries.size()));
    for (auto& [key, value] : entries)
        map.insert(std::move(key), std::move(value));
    entries.clear();
    return map;
}

} // namespace kestrovin
