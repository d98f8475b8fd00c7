#pragma once

#include "app/steam/local/KeyValueMap.h"

#include <QByteArray>

namespace kestrovin {

// Binary KeyValues (the schema and user stats files of Steam's app cache) to its ordered
// tree. The data is read as the body of one object, so the result's first key is the
// root object's own name; bytes behind the root's end byte are ignored. Pure and
// stateless. Throws FormatError; offsets count bytes.
KeyValueMap parseBinaryKeyValues(const QByteArray& data);

} // namespace kestrovin
