/*
 * Turns a gzip-compressed game-content body into JSON text. readGzip inflates it under a size
 * limit, and faultText turns each kind of gzip failure into a message. The inflated bytes must
 * then decode as strict UTF-8. Both failure paths end as ContentFormatError, so callers catch one
 * type.
 */
#include "app/content/SealedContent.h"

#include "app/content/ContentFormatError.h"
#include "app/core/GzipReader.h"
#include "app/core/JsonRead.h"

namespace kestrovin {

namespace {

QString faultText(const GzipRead& read, qsizetype limit)
{
    // corrupt breaks out instead of returning, so it shares the fallback below, which carries
    // zlib's own message.
    switch (read.fault) {
    case GzipFault::noHeader:
        return QStringLiteral("the sealed body has no gzip header");
    case GzipFault::tooLarge:
        return QStringLiteral("the sealed body opens to more than %1 bytes").arg(limit);
    case GzipFault::strayBytes:
        return QStringLiteral("the sealed body has stray bytes after its end");
    case GzipFault::cutShort:
        return QStringLiteral("the sealed body is cut short");
    case GzipFault::corrupt:
        break;
    }
    return QStringLiteral("the sealed body does not inflate: %1").arg(read.zlibMessage);
}

} // namespace

QString openSealedContent(const QByteArray& sealed, qsizetype limit)
{
    // Concatenated gzip members are one body, as the gzip tool reads them.
    const GzipRead opened = readGzip(sealed, GzipRules{limit, GzipMembers::many});
    if (!opened.opened())
        throw ContentFormatError(faultText(opened, limit));
    try {
        return json::decodeUtf8Strict(*opened.bytes);
    } catch (const JsonFormatError&) {
        throw ContentFormatError(QStringLiteral("the sealed body is not UTF-8 text"));
    }
}

} // namespace kestrovin
