#include "app/steam/local/KeyValueTreeBuilder.h"

namespace kestrovin {

namespace {
// Steam's files hold a few hundred distinct keys at most; a file of millions of unique
// keys stops being remembered here and simply decodes each key, as without the pool.
constexpr size_t maxPooledKeys = 8192;
}

template<typename Pool, typename View, typename Decode>
QString KeyValueTreeBuilder::pooled(Pool& pool, View text, Decode decode)
{
    if (const auto known = pool.find(text); known != pool.end())
        return known->second;
    QString key = decode(text);
    if (pool.size() < maxPooledKeys)
        pool.emplace(text, key);
    return key;
}

QString KeyValueTreeBuilder::keyFromUtf8(std::string_view bytes)
{
    return pooled(m_utf8Keys, bytes,
                  [](std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); });
}

QString KeyValueTreeBuilder::keyFromUtf16(QStringView text)
{
    const std::u16string_view units(text.utf16(), size_t(text.size()));
    return pooled(m_utf16Keys, units, [](std::u16string_view units) {
        return QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
    });
}

void KeyValueTreeBuilder::add(int depth, QString key, KeyValue value)
{
    if (size_t(depth) >= m_open.size())
        m_open.resize(size_t(depth) + 1);
    m_open[size_t(depth)].emplace_back(std::move(key), std::move(value));
}

KeyValueMap KeyValueTreeBuilder::finish(int depth)
{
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
