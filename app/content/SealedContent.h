#pragma once

#include <QByteArray>
#include <QString>

namespace kestrovin {

// A game's content arrives gzip-compressed. Opened, it may be no larger than this.
inline constexpr qsizetype sealedContentLimit = 16 * 1024 * 1024;

// Opens a sealed game-content body into its JSON text: the gzip header is checked,
// the body inflated (refused once it grows past `limit` bytes) and the result must be
// valid UTF-8. Throws ContentFormatError.
QString openSealedContent(const QByteArray& sealed, qsizetype limit = sealedContentLimit);

} // namespace kestrovin
