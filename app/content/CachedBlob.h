#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrovin {

// One entry of the content cache: the document bytes as the server sent them, and the
// validator the server gave them (none when none was stored, or it was empty).
struct CachedBlob {
    QByteArray bytes;
    std::optional<QString> etag;

    friend bool operator==(const CachedBlob&, const CachedBlob&) = default;
};

} // namespace kestrovin
