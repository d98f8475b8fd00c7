#pragma once

#include "app/steam/local/KeyValue.h"
#include "app/steam/local/KeyValueMap.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include <string_view>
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
// always do. Small inputs (most of Steam's text files) gain nothing from either and
// are built plainly, each map filled as its entries come. One builder serves one
// parse; the views it is given must outlive it.
class KeyValueTreeBuilder {
public:
    // inputSize: the length of the input in its own units (bytes or UTF-16 units).
    explicit KeyValueTreeBuilder(qsizetype inputSize);

    // Text stored as UTF-8 in a KeyValues file: a malformed sequence becomes U+FFFD, and
    // a U+FEFF at the start is kept as the character it is there.
    static QString textFromUtf8(QByteArrayView bytes);

    // The key spelled by these bytes, decoded as textFromUtf8 does.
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

    QHash<QByteArrayView, QString> m_utf8Keys;
    QHash<QStringView, QString> m_utf16Keys;
    bool m_lean;
    // Lean: the entries of the object open at each depth. Plain: its map.
    std::vector<std::vector<KeyValueMap::Entry>> m_open;
    std::vector<KeyValueMap> m_openMaps;
};

} // namespace kestrovin
