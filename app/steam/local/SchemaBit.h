#pragma once

#include <QString>

namespace kestrovin {

class KeyValueMap;

// One achievement entry of a schema file: the stat's key, the bit's key and the entry.
// The definition points into the tree being walked and lives as long as that tree.
struct SchemaBit {
    QString statId;
    QString bit;
    const KeyValueMap* definition = nullptr;

    // The stat id, a "/" and the bit: what joins an unlock time to its API name.
    QString bitKey() const { return statId + QLatin1Char('/') + bit; }
};

} // namespace kestrovin
