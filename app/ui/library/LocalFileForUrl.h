#pragma once

#include <QString>

#include <optional>

namespace kestrovin {

// The local file a "file" URL names: its path decoded by the file-URL rules. Only a
// URL with an empty or "localhost" host names a file here; any other text, another
// scheme or a remote host answers none.
std::optional<QString> localFileForUrl(const QString& url);

} // namespace kestrovin
