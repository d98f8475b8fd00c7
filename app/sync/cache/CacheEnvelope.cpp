#include "app/sync/cache/CacheEnvelope.h"

#include "app/core/JsonFormatError.h"
#include "app/core/JsonRead.h"
#include "app/core/StorageError.h"
#include "app/sync/cache/Gzip.h"
#include "app/sync/cache/GzipWriter.h"
#include "engine/platform/RegularFileRead.h"

#include <algorithm>

#include <QFileInfo>

#include <stdexcept>

namespace kestrovin {

namespace {

constexpr int cacheGzipLevel = 6;

} // namespace

QByteArray encodeCacheEnvelope(const OrderedJson& payload)
{
    if (!payload.isObject())
        throw std::invalid_argument("cache payload must be a JSON object");
    const QString versionKey = QStringLiteral("ver");
    // A payload member named "ver" takes the envelope's first place, as an insert into
    // the envelope object would have it.
    const OrderedJson* payloadVersion = nullptr;
    for (const auto& [key, value] : payload.members()) {
        if (key == versionKey)
            payloadVersion = &value;
    }
    CompactJsonWriter out;
    out.beginObject();
    out.key(QStringView(versionKey));
    if (payloadVersion)
        payloadVersion->writeTo(out);
    else
        out.value(cacheEnvelopeVersion);
    for (const auto& [key, value] : payload.members()) {
        if (key == versionKey)
            continue;
        out.key(QStringView(key));
        value.writeTo(out);
    }
    out.endObject();
    return gzipCompress(out.take(), cacheGzipLevel);
}

QByteArray encodeCacheEnvelope(qsizetype expectedSize, const std::function<void(CompactJsonWriter&)>& writePayloadMembers)
{
    // The text goes to the compressor in pieces, so a large one is never held whole.
    constexpr qsizetype pieceSize = 64 * 1024;
    GzipWriter gzip(cacheGzipLevel);
    CompactJsonWriter out(std::min(expectedSize + 16, 2 * pieceSize));
    out.handOverPieces(pieceSize, [&gzip](QByteArrayView piece) { gzip.write(piece); });
    out.beginObject();
    out.key(QLatin1StringView("ver"));
    out.value(cacheEnvelopeVersion);
    writePayloadMembers(out);
    out.endObject();
    gzip.write(out.text());
    return gzip.finish();
}

std::optional<QJsonObject> decodeCacheEnvelope(const QByteArray& bytes)
{
    const std::optional<QByteArray> text = gzipDecompress(bytes);
    if (!text)
        return std::nullopt;
    return decodeCacheEnvelopeText(*text);
}

std::optional<QJsonObject> decodeCacheEnvelopeText(const QByteArray& text)
{
    QJsonDocument document;
    try {
        document = json::parseStrict(text);
    } catch (const JsonFormatError&) {
        return std::nullopt;
    }
    if (!document.isObject())
        return std::nullopt;
    QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("ver"));
    if (!version.isDouble() || version.toDouble() != cacheEnvelopeVersion)
        return std::nullopt;
    return object;
}

std::optional<QJsonObject> readCacheEnvelopeFile(const QString& path)
{
    const std::optional<QByteArray> bytes = readCacheFile(path);
    if (!bytes)
        return std::nullopt;
    return decodeCacheEnvelope(*bytes);
}

std::optional<QByteArray> readCacheFile(const QString& path)
{
    // A dangling link is a missing file like any other; a named pipe, a device or a
    // folder in the file's place is one that cannot be read.
    RegularFileRead file = readRegularFile(path);
    if (file.outcome == RegularFileRead::Outcome::missing)
        return std::nullopt;
    if (!file.wasRead())
        throw StorageError(QStringLiteral("cannot read %1: %2").arg(QFileInfo(path).fileName(), file.reason));
    return std::move(file.bytes);
}

} // namespace kestrovin
