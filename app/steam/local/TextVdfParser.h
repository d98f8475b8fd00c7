#pragma once

#include "app/steam/local/KeyValueMap.h"

#include <QString>

#include <optional>

namespace kestrovin {

// Text VDF ("loginusers.vdf", app manifests, ...) to its ordered tree. Pure: no disk,
// no state, safe on any thread. Throws FormatError; offsets count UTF-16 units.
KeyValueMap parseTextVdf(const QString& text);

// parseTextVdf for a file Steam may be rewriting: a FormatError becomes the warning
// "[steam] <label> is not parseable (mid-write?): ..." and no result.
std::optional<KeyValueMap> tryParseTextVdf(const QString& label, const QString& text);

} // namespace kestrovin
