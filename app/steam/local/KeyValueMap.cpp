/*
 * Keeps entries in a vector in first-insertion order and answers lookups by scanning it in order
 * until the map grows large. From then on a hash from key to vector position is kept alongside the
 * vector. insert is the only writer: it replaces a present key's value in place, otherwise appends
 * and records the new position in the hash when one exists. Every lookup goes through indexOf, so
 * results match whichever path it takes.
 */
#include "app/steam/local/KeyValueMap.h"

namespace kestrovin {

namespace {
// The insert that adds the 40th entry builds the hash; maps that stay at 39 or fewer never have
// one.
constexpr size_t indexThreshold = 40;
}

KeyValueMap::KeyValueMap() = default;
KeyValueMap::KeyValueMap(const KeyValueMap& other) = default;
KeyValueMap::KeyValueMap(KeyValueMap&& other) noexcept = default;
KeyValueMap& KeyValueMap::operator=(const KeyValueMap& other) = default;
KeyValueMap& KeyValueMap::operator=(KeyValueMap&& other) noexcept = default;
KeyValueMap::~KeyValueMap() = default;

qsizetype KeyValueMap::size() const
{
    return qsizetype(m_entries.size());
}

bool KeyValueMap::isEmpty() const
{
    return m_entries.empty();
}

const KeyValueMap::Entry& KeyValueMap::at(qsizetype index) const
{
    // There is no bounds check, so the index must lie in [0, size()).
    return m_entries[size_t(index)];
}

KeyValueMap::const_iterator KeyValueMap::begin() const
{
    return m_entries.begin();
}

KeyValueMap::const_iterator KeyValueMap::end() const
{
    return m_entries.end();
}

void KeyValueMap::reserve(qsizetype count)
{
    m_entries.reserve(size_t(count));
}

qsizetype KeyValueMap::indexOf(const QString& key) const
{
    // Once built, the hash holds every key, so a miss there means the key is absent.
    if (!m_index.isEmpty())
        return m_index.value(key, -1);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == key)
            return qsizetype(i);
    }
    return -1;
}

const KeyValue* KeyValueMap::find(const QString& key) const
{
    const qsizetype index = indexOf(key);
    return index < 0 ? nullptr : &m_entries[size_t(index)].second;
}

const KeyValueMap* KeyValueMap::findMap(const QString& key) const
{
    const KeyValue* value = find(key);
    return value ? value->asMap() : nullptr;
}

std::optional<QString> KeyValueMap::findText(const QString& key) const
{
    const KeyValue* value = find(key);
    return value ? value->asText() : std::nullopt;
}

const KeyValue* KeyValueMap::findIgnoringCase(const QString& key) const
{
    // An exact match wins even over an earlier key that matches ignoring case: with "Name" then
    // "name", asking for "name" gives the second.
    if (const KeyValue* exact = find(key))
        return exact;
    for (const auto& [candidate, value] : m_entries) {
        if (candidate.compare(key, Qt::CaseInsensitive) == 0)
            return &value;
    }
    return nullptr;
}

void KeyValueMap::insert(QString key, KeyValue value)
{
    const qsizetype existing = indexOf(key);
    if (existing >= 0) {
        // The position is unchanged, so the hash, whose values are positions, needs no update.
        m_entries[size_t(existing)].second = std::move(value);
        return;
    }
    if (!m_index.isEmpty()) {
        m_index.insert(key, qsizetype(m_entries.size()));
    } else if (m_entries.size() + 1 >= indexThreshold) {
        m_index.reserve(qsizetype(indexThreshold * 2));
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_index.insert(m_entries[i].first, qsizetype(i));
        m_index.insert(key, qsizetype(m_entries.size()));
    }
    m_entries.emplace_back(std::move(key), std::move(value));
}

bool KeyValueMap::operator==(const KeyValueMap& other) const
{
    // Entries compare in order, so the same entries in another order are unequal; the hash takes
    // no part.
    return m_entries == other.m_entries;
}

} // namespace kestrovin
