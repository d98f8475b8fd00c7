#pragma once

#include <QString>

namespace kestrovin {

// The most user-perceived characters a content report may hold.
inline constexpr int reportTextLimit = 2000;

// The text cut after its `limit`-th user-perceived character (grapheme cluster), so
// that no surrogate pair, flag or combined emoji is split; the text itself when it is
// not longer.
QString cutToGraphemes(const QString& text, int limit);

} // namespace kestrovin
