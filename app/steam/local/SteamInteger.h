#pragma once

#include <QStringView>

#include <optional>

namespace kestrovin {

// A number in Steam's text files: a decimal integer with surrounding white space and an
// optional sign allowed. Anything else, an overflow of 64 bits included, is absent.
std::optional<qint64> parseSteamInteger(QStringView text);

} // namespace kestrovin
