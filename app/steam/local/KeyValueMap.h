#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace kestrovin {

class KeyValue;

// The ordered tree of Steam's text VDF and binary KeyValues files. Entries keep the
// order in which each key first appeared; storing a key again replaces its value in
// that first place, so the later duplicate wins. Keys compare exactly.
class KeyValueMap {
public:
    using Entry = std::pair<QString, KeyValue>;
    using const_iterator = std::vector<Entry>::const_iterator;

    KeyValueMap();
    KeyValueMap(const KeyValueMap& other);
    KeyValueMap(KeyValueMap&& other) noexcept;
    KeyValueMap& operator=(const KeyValueMap& other);
    KeyValueMap& operator=(KeyValueMap&& other) noexcept;
    ~KeyValueMap();

    // Defined where KeyValue is complete: the entries' type may not be used before then.
    qsizetype size() const;
    bool isEmpty() const;
    bool contains(const QString& key) const { return indexOf(key) >= 0; }

    // The value under the key, or null when the key is absent.
    const KeyValue* find(const QString& key) const;
    // The value under the key when it is a map; null otherwise.
    const KeyValueMap* findMap(const QString& key) const;
    // The value under the key when it is a text; none otherwise.
    std::optional<QString> findText(const QString& key) const;
    // The value under the key itself, else under the first key (in order) that equals it
    // ignoring case: Steam changed the letter case of some keys over the years.
    const KeyValue* findIgnoringCase(const QString& key) const;

    const Entry& at(qsizetype index) const;
    const_iterator begin() const;
    const_iterator end() const;

    void insert(QString key, KeyValue value);
    // Room for this many entries, for a reader that knows how many are coming.
    void reserve(qsizetype count);

    bool operator==(const KeyValueMap& other) const;

private:
    qsizetype indexOf(const QString& key) const;

    std::vector<Entry> m_entries;
    // Built once a map grows past a handful of keys; small maps are searched in order,
    // which is faster than hashing for the few keys most Steam maps hold.
    QHash<QString, qsizetype> m_index;
};

} // namespace kestrovin

#include "app/steam/local/KeyValue.h"
