#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrovin {

// Whether a body may be several gzip members one after the other (read as one body,
// as the gzip tool does) or exactly one.
enum class GzipMembers { one, many };

// What a reader of gzip bodies allows: how large the inflated body may grow (a body
// that grows past it is refused as soon as it does, so a hostile body cannot take
// memory without bound) and how many members it may have.
struct GzipRules {
    qsizetype limit = 0;
    GzipMembers members = GzipMembers::one;
};

// Why a gzip body did not open.
enum class GzipFault { noHeader, cutShort, corrupt, tooLarge, strayBytes };

// The inflated body, or why there is none.
struct GzipRead {
    std::optional<QByteArray> bytes;
    GzipFault fault = GzipFault::corrupt; // only when there are no bytes
    QString zlibMessage;                  // zlib's own words for a corrupt body, if any

    bool opened() const { return bytes.has_value(); }
};

// Inflates a gzip body (RFC 1952; gzip framing only, no zlib or raw deflate streams)
// under the caller's rules. Never throws for bad input.
GzipRead readGzip(const QByteArray& compressed, GzipRules rules);

} // namespace kestrovin
