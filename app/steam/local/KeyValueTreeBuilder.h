#pragma once

#include "app/steam/local/KeyValue.h"
#include "app/steam/local/KeyValueMap.h"

#include <QString>
#include <QStringView>

#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrovin {

// The allocation-lean half of both KeyValues readers. Large Steam files repeat the same
// few keys thousands of times ("name", "display", the language names, bit numbers), and
// the time of a parse goes to the heap rather than to reading bytes. So the builder
// - hands out one shared QString per distinct key text (QString is implicitly shared,
//   so the tree cannot tell), and
// - collects the entries of every open object on a stack per depth, reused across
//   siblings, and makes each finished map with room for exactly its entries.
// Maps are still filled through KeyValueMap::insert, so duplicate keys behave as they
// always do. One builder serves one parse; the views it is given must outlive it.
class KeyValueTreeBuilder {
public:
    // The key spelled by these bytes, decoded as UTF-8 (a malformed sequence becomes
    // U+FFFD).
    QString keyFromUtf8(std::string_view bytes);
    // The key spelled by these UTF-16 units.
    QString keyFromUtf16(QStringView text);

    // Adds an entry to the object open at this depth.
    void add(int depth, QString key, KeyValue value);
    // The map of the object open at this depth, which is thereby closed.
    KeyValueMap finish(int depth);

private:
    template<typename Pool, typename View, typename Decode>
    QString pooled(Pool& pool, View text, Decode decode);

    std::unordered_map<std::string_view, QString> m_utf8Keys;
    std::unordered_map<std::u16string_view, QString> m_utf16Keys;
    std::vector<std::vector<KeyValueMap::Entry>> m_open;
};

} // namespace kestrovin
